#include "forms/field_editor.h"

#include <optional>
#include <string>

#include "ui/colours.h"
#include "ui/screen_drawing.h"

namespace vestrope::forms {

namespace {

using platform::Key;

constexpr std::uint8_t kBlank = ' ';
constexpr std::uint8_t kCursorRight = 28;
constexpr std::uint8_t kCursorLeft = 29;

bool numberFieldCharacter(std::uint8_t code) {
  return code == kBlank || (code >= 40 && code <= 58);
}

// One run of the editor over a region: the cursor, the bounds of the
// current field on the cursor's row and the field's character filters.
class FieldEditor {
 public:
  FieldEditor(ui::Context& ctx, const EditRegion& region)
      : ctx_(ctx),
        screen_(ctx.screen),
        top_(region.topRow),
        bottom_(region.bottomRow),
        left_(region.leftColumn),
        right_(region.rightColumn) {}

  std::int16_t run(int startRow, int startColumn) {
    row_ = startRow;
    fieldStart_ = startColumn;
    column_ = startColumn;
    enterField();
    for (;;) {
      screen_.moveCursor(row_, column_);
      screen_.setCursorVisible(true);
      Key key = ctx_.machine.waitKey();
      if (key.isEsc()) return key.code;
      screen_.setCursorVisible(false);
      std::optional<std::int16_t> ending =
          key.extended ? extendedKey(key.code) : ordinaryKey(key.code);
      if (ending) return *ending;
    }
  }

 private:
  bool plain(int row, int column) const {
    return screen_.attributeAt(row, column) == ctx_.plainAttribute;
  }

  // The cells the searches may visit before they give up: every cell of
  // the region once, and one more.
  int searchLimit() const {
    int rows = bottom_ - top_ + 1;
    int columns = right_ - left_ + 1;
    return rows > 0 && columns > 0 ? rows * columns + 1 : 1;
  }

  // Takes over the colours and filters of the field whose first cell is
  // (row_, fieldStart_) and finds where it ends.
  void enterField() {
    std::uint8_t a = screen_.attributeAt(row_, fieldStart_);
    fieldEnd_ = fieldStart_;
    while (fieldEnd_ + 1 <= right_ && screen_.attributeAt(row_, fieldEnd_ + 1) == a) ++fieldEnd_;
    takeColours(a);
  }

  void takeColours(std::uint8_t a) {
    screen_.setAttribute(ui::attributeOf(ui::foregroundOf(a), ui::backgroundOf(a)));
    numbersOnly_ = a == ui::roleAttribute(ctx_, ui::roleNumberField);
    upperOnly_ = a == ui::roleAttribute(ctx_, ui::roleTextField);
  }

  // Moves to the first cell of the next field in reading order, wrapping
  // from the bottom of the region to its top. The callers guarantee a
  // field in the region; without one nothing moves.
  bool nextField() {
    int row = row_;
    int column = fieldEnd_ + 1;
    if (column > right_) {
      column = left_;
      ++row;
    }
    for (int visited = 0; visited < searchLimit(); ++visited) {
      if (row > bottom_) row = top_;
      if (!plain(row, column)) {
        row_ = row;
        fieldStart_ = column;
        column_ = column;
        enterField();
        return true;
      }
      if (++column > right_) {
        column = left_;
        ++row;
      }
    }
    return false;
  }

  // Moves to the first cell of the previous field, wrapping from the top
  // of the region to its bottom.
  bool previousField() {
    int row = row_;
    int column = fieldStart_ - 1;
    if (column < left_) {
      column = right_;
      --row;
    }
    for (int visited = 0; visited < searchLimit(); ++visited) {
      if (row < top_) row = bottom_;
      if (!plain(row, column)) {
        std::uint8_t a = screen_.attributeAt(row, column);
        fieldEnd_ = column;
        while (column - 1 >= left_ && screen_.attributeAt(row, column - 1) == a) --column;
        row_ = row;
        fieldStart_ = column;
        column_ = column;
        takeColours(a);
        return true;
      }
      if (--column < left_) {
        column = right_;
        --row;
      }
    }
    return false;
  }

  void put(int column, std::uint8_t character) {
    screen_.moveCursor(row_, column);
    screen_.write(std::string(1, static_cast<char>(character)));
  }

  void restore(const FieldEditor& before) {
    row_ = before.row_;
    fieldStart_ = before.fieldStart_;
    fieldEnd_ = before.fieldEnd_;
  }

  void moveRight() {
    if (column_ < fieldEnd_)
      ++column_;
    else
      ui::errorTone(ctx_);
  }

  void moveLeft() {
    if (column_ > fieldStart_)
      --column_;
    else
      ui::errorTone(ctx_);
  }

  std::optional<std::int16_t> ordinaryKey(std::uint8_t code) {
    switch (code) {
      case platform::keys::kEnter:
        if (top_ == bottom_) return code;
        fieldEnd_ = right_;
        nextField();
        return std::nullopt;
      case platform::keys::kBackspace:
        // The cell under the cursor is blanked, not the one to its left.
        put(column_, kBlank);
        moveLeft();
        return std::nullopt;
      case platform::keys::kTab:
        nextField();
        return std::nullopt;
      case kCursorRight:
        moveRight();
        return std::nullopt;
      case kCursorLeft:
        moveLeft();
        return std::nullopt;
      default:
        break;
    }
    if (numbersOnly_ && !numberFieldCharacter(code)) {
      ui::errorTone(ctx_);
      return std::nullopt;
    }
    if (upperOnly_ && code >= 'a' && code <= 'z') code = static_cast<std::uint8_t>(code - 32);
    if (code < 32) {
      ui::errorTone(ctx_);
      return std::nullopt;
    }
    put(column_, code);
    // Typing into the last cell of a field moves on to the next field.
    if (column_ < fieldEnd_)
      ++column_;
    else
      nextField();
    return std::nullopt;
  }

  std::optional<std::int16_t> extendedKey(std::uint8_t scanCode) {
    namespace scan = platform::scan;
    switch (scanCode) {
      case scan::kDelete: {
        std::string rest = screen_.text(row_, column_ + 1, fieldEnd_ - column_);
        rest.push_back(static_cast<char>(kBlank));
        screen_.moveCursor(row_, column_);
        screen_.write(rest);
        break;
      }
      case scan::kShiftTab:
        previousField();
        break;
      case scan::kHome: {
        FieldEditor before = *this;
        row_ = top_;
        fieldEnd_ = left_ - 1;
        if (!nextField()) restore(before);
        break;
      }
      case scan::kRight:
        moveRight();
        break;
      case scan::kLeft:
        moveLeft();
        break;
      case scan::kEnd: {
        FieldEditor before = *this;
        row_ = bottom_;
        fieldStart_ = right_ + 1;
        if (!previousField()) restore(before);
        break;
      }
      case scan::kCtrlEnd:
        screen_.moveCursor(row_, column_);
        screen_.write(std::string(static_cast<std::size_t>(fieldEnd_ - column_ + 1), ' '));
        break;
      default:
        if (scanCode >= scan::kF1 && scanCode <= scan::kF10) return scanCode;
        ui::errorTone(ctx_);
        break;
    }
    return std::nullopt;
  }

  ui::Context& ctx_;
  platform::Screen& screen_;
  int top_;
  int bottom_;
  int left_;
  int right_;
  int row_ = 0;
  int column_ = 0;
  int fieldStart_ = 0;
  int fieldEnd_ = 0;
  bool numbersOnly_ = false;
  bool upperOnly_ = false;
};

}  // namespace

std::int16_t editRegion(ui::Context& ctx, const EditRegion& region, int startRow, int startColumn) {
  return FieldEditor(ctx, region).run(startRow, startColumn);
}

}  // namespace vestrope::forms
