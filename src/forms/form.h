#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "ui/context.h"

namespace vestrope::forms {

// One text of a screen form, placed at a position in a colour role. An
// input field is an item with a field identifier whose text is a run of
// blanks as wide as the field.
struct FormItem {
  std::int16_t role;
  std::int16_t row;
  // 0: the text is centred on columns 1 to 79.
  std::int16_t column;
  std::string_view fieldId;
  std::string_view text;

  bool isInput() const { return !fieldId.empty(); }
};

using FormTable = std::span<const FormItem>;

// The main screen: file names, printer parameters, function keys.
extern const std::array<FormItem, 34> mainForm;
// The export options box at the lower right.
extern const std::array<FormItem, 10> optionsBox;

// The screen column an item starts at, centring applied.
int formColumn(const FormItem& item);

// Paints every item of the table in its role, in table order; the role of
// the last item stays current.
void paintForm(ui::Context& ctx, FormTable table);

// A cursor over `count` items of a table from item `firstItem` on
// (numbered from 1), which finds the input fields among them in order.
class FormReader {
 public:
  FormReader(ui::Context& ctx, FormTable table, int firstItem, int count);

  // Moves to the next input field: sets its role, places the hidden cursor
  // on its first cell and returns true; false when the items are used up.
  bool nextInputItem();
  // nextInputItem, then the field's cells as they are now on the screen,
  // exactly as many as the field is wide. Empty when no field is left.
  std::string readInputField();

  // The field found last.
  const FormItem* current() const { return current_; }
  int row() const { return row_; }
  int column() const { return column_; }
  int width() const { return width_; }

 private:
  ui::Context& ctx_;
  FormTable table_;
  std::size_t next_;
  std::size_t end_;
  const FormItem* current_ = nullptr;
  int row_ = 0;
  int column_ = 0;
  int width_ = 0;
};

}  // namespace vestrope::forms
