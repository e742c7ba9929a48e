/*
 * Keeps the screen as one row-by-row cell array that writing, scrolling and clearing alter in
 * place. Column 81 marks a full row whose wrap waits for the next byte. Changes to cells or cursor
 * end in changed(), which counts them and tells the observer.
 */
#include "platform/machine/screen.h"

#include <algorithm>

namespace vestrope::platform {

Screen::Screen() { cells_.fill(Cell{}); }

Cell Screen::cell(int row, int column) const {
  if (row < 1 || row > kRows || column < 1 || column > kColumns) return Cell{};
  return cells_[static_cast<std::size_t>((row - 1) * kColumns + (column - 1))];
}

// Runs past column 80 read as blanks, not as the next row: text(1, 79, 4) gives two cells and two
// blanks.
std::string Screen::text(int row, int column, int length) const {
  std::string out;
  out.reserve(static_cast<std::size_t>(std::max(length, 0)));
  for (int i = 0; i < length; ++i) out.push_back(static_cast<char>(characterAt(row, column + i)));
  return out;
}

void Screen::setAttribute(std::uint8_t attribute) { attribute_ = attribute; }

void Screen::moveCursor(int row, int column) {
  // Clamping also ends a waiting wrap, since the column is at most 80 afterwards.
  row_ = std::clamp(row, 1, kRows);
  column_ = std::clamp(column, 1, kColumns);
  changed();
}

void Screen::setCursorVisible(bool visible) {
  if (cursorVisible_ == visible) return;
  cursorVisible_ = visible;
  changed();
}

void Screen::write(std::string_view bytes) {
  if (bytes.empty()) return;
  for (char byte : bytes) {
    if (column_ > kColumns) {
      if (row_ == kRows) continue;
      column_ = 1;
      if (row_ == kScrollRows) {
        // Scrolled here without scrollUp(), so one write reports one change however many rows it
        // moves.
        std::copy(cells_.begin() + kColumns, cells_.begin() + kScrollRows * kColumns,
                  cells_.begin());
        std::fill(cells_.begin() + (kScrollRows - 1) * kColumns,
                  cells_.begin() + kScrollRows * kColumns, Cell{' ', attribute_});
      } else {
        ++row_;
      }
    }
    at(row_, column_) = Cell{static_cast<std::uint8_t>(byte), attribute_};
    ++column_;
  }
  changed();
}

void Screen::newLine() {
  // After a write that filled column 80 this drops the waiting wrap, so the cursor moves down one
  // row, not two.
  column_ = 1;
  if (row_ == kScrollRows) {
    scrollUp();
  } else if (row_ < kRows) {
    ++row_;
  }
  changed();
}

void Screen::scrollUp() {
  std::copy(cells_.begin() + kColumns, cells_.begin() + kScrollRows * kColumns, cells_.begin());
  std::fill(cells_.begin() + (kScrollRows - 1) * kColumns, cells_.begin() + kScrollRows * kColumns,
            Cell{' ', attribute_});
  changed();
}

void Screen::clear() {
  cells_.fill(Cell{' ', attribute_});
  row_ = 1;
  column_ = 1;
  changed();
}

void Screen::changed() {
  // Counted first, so the observer already sees the new changeCount().
  ++changes_;
  if (observer_ != nullptr) observer_->screenChanged();
}

}  // namespace vestrope::platform
