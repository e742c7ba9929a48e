#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace vestrope::platform {

// One character cell of the text screen: a code page 437 byte and an
// attribute byte (bits 0-3 foreground, 4-6 background, 7 blinking).
struct Cell {
  std::uint8_t character = ' ';
  std::uint8_t attribute = 7;
  bool operator==(const Cell&) const = default;
};

// Told after every change of the screen, so a presenter can redraw.
class ScreenObserver {
 public:
  virtual ~ScreenObserver() = default;
  virtual void screenChanged() = 0;
};

// The 80 x 25 text screen of the old machine, held as data. Rows and
// columns count from 1. Everything the program shows is written here and
// can be read back; the terminal only presents it.
class Screen {
 public:
  static constexpr int kRows = 25;
  static constexpr int kColumns = 80;
  // Rows 1 to 24 scroll; row 25 (the status line) never does.
  static constexpr int kScrollRows = 24;

  Screen();

  // Cells outside the screen read as a blank in attribute 7.
  Cell cell(int row, int column) const;
  std::uint8_t characterAt(int row, int column) const { return cell(row, column).character; }
  std::uint8_t attributeAt(int row, int column) const { return cell(row, column).attribute; }
  // The characters of `length` cells from (row, column) on, as bytes.
  std::string text(int row, int column, int length) const;

  // The colours everything written from now on takes.
  void setAttribute(std::uint8_t attribute);
  std::uint8_t attribute() const { return attribute_; }

  // Places the cursor; positions are clamped to the screen.
  void moveCursor(int row, int column);
  int cursorRow() const { return row_; }
  // 81 after a write that filled column 80: the next byte wraps first.
  int cursorColumn() const { return column_; }
  void setCursorVisible(bool visible);
  bool cursorVisible() const { return cursorVisible_; }

  // Writes bytes at the cursor in the current attribute; every byte is a
  // glyph, control bytes included. Past column 80 the next byte goes to
  // column 1 of the next row, scrolling rows 1 to 24 when it leaves row
  // 24; on row 25 bytes past column 80 are dropped.
  void write(std::string_view bytes);
  // Column 1 of the next row; leaving row 24 scrolls rows 1 to 24.
  void newLine();
  // Rows 1 to 24 move up one row; row 24 is blanked in the current attribute.
  void scrollUp();
  // Every cell blank in the current attribute; the cursor goes to (1, 1).
  void clear();

  void setObserver(ScreenObserver* observer) { observer_ = observer; }
  // Counts the changes, so a presenter can tell whether to redraw.
  std::uint64_t changeCount() const { return changes_; }

 private:
  void changed();
  Cell& at(int row, int column) {
    return cells_[static_cast<std::size_t>((row - 1) * kColumns + (column - 1))];
  }

  std::array<Cell, kRows * kColumns> cells_{};
  std::uint8_t attribute_ = 7;
  int row_ = 1;
  int column_ = 1;
  bool cursorVisible_ = false;
  std::uint64_t changes_ = 0;
  ScreenObserver* observer_ = nullptr;
};

}  // namespace vestrope::platform
