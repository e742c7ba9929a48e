/*
 * Holds the program's two form tables, paints them, and reads typed text back from the screen. The
 * tables are constant: what a user types lives only in the screen's cells until a FormReader
 * collects it. So paintForm has to come first, and painting the same table again puts blanks over
 * whatever was typed. FormReader walks a numbered stretch of a table, skips the labels, and uses
 * each field's blank text as its width.
 */
#include "forms/form.h"

#include <algorithm>

#include "ui/screen_drawing.h"

namespace vestrope::forms {

namespace {
constexpr char kBlanks14[] = "              ";
constexpr char kBlanks5[] = "     ";
constexpr char kBlanks3[] = "   ";
constexpr char kBlanks2[] = "  ";
constexpr char kBlanks1[] = " ";
// A field is as wide as its run of blanks, so a miscounted literal would change how much is read
// back. The sizes include the closing zero: 15 stands for 14 blanks.
static_assert(sizeof kBlanks14 == 15 && sizeof kBlanks5 == 6 && sizeof kBlanks3 == 4);
static_assert(sizeof kBlanks2 == 3 && sizeof kBlanks1 == 2);

// Centred texts share the 79 columns inside the right frame edge.
constexpr int kCentreWidth = 79;
}  // namespace

// FormReader addresses items by position, so inserting or moving one shifts the ranges callers
// pass. Items 2 to 14 are the file names, 15 to 27 the printer parameters.
const std::array<FormItem, 34> mainForm = {{
    {ui::roleHighlight, 3, 0, "", "* * *  MailMerge Export Program  * * *"},
    {ui::roleHighlight, 5, 5, "", "FILE Names:"},
    {ui::roleNormal, 6, 8, "", "NAME File:"},
    {ui::roleTextField, 6, 19, "NFS", kBlanks14},
    {ui::roleNormal, 7, 8, "", "ADDR File:"},
    {ui::roleTextField, 7, 19, "AFS", kBlanks14},
    {ui::roleNormal, 8, 8, "", "MISC File:"},
    {ui::roleTextField, 8, 19, "MFS", kBlanks14},
    {ui::roleNormal, 9, 8, "", "INDX File:"},
    {ui::roleTextField, 9, 19, "IFS", kBlanks14},
    {ui::roleNormal, 10, 8, "", "SELECT   :"},
    {ui::roleTextField, 10, 19, "SFW", kBlanks14},
    {ui::roleNormal, 11, 8, "", "MAILMERGE:"},
    {ui::roleTextField, 11, 19, "MMW", kBlanks14},
    {ui::roleHighlight, 5, 38, "", "PRINTER Parameters:"},
    {ui::roleNormal, 6, 40, "", "Printer DEST:"},
    {ui::roleTextField, 6, 54, "pdest", kBlanks5},
    {ui::roleNormal, 6, 61, "", "SETUP #:"},
    {ui::roleNumberField, 6, 70, "psetup", kBlanks1},
    {ui::roleNormal, 7, 40, "", "Forms WIDTH:"},
    {ui::roleNumberField, 7, 53, "fwidth", kBlanks3},
    {ui::roleNormal, 7, 58, "", "LENGTH:"},
    {ui::roleNumberField, 7, 66, "flength", kBlanks3},
    {ui::roleNormal, 8, 45, "", "MARGIN:"},
    {ui::roleNumberField, 8, 53, "fmargin", kBlanks2},
    {ui::roleNormal, 8, 58, "", "OFFSET:"},
    {ui::roleNumberField, 8, 66, "foffset", kBlanks3},
    {ui::roleHighlight, 14, 5, "", "PRESS Function Key to Select Option"},
    {ui::roleNormal, 15, 8, "", "F1  Change FILE Names"},
    {ui::roleNormal, 16, 8, "", "F2  Change PRINTER Parameters"},
    {ui::roleNormal, 17, 8, "", "F3  Change EXPORT Options"},
    {ui::roleNormal, 18, 8, "", "F4  Create MAILMERGE File"},
    {ui::roleNormal, 19, 8, "", "F5  LIST Exported Data File"},
    {ui::roleNormal, 21, 8, "", "F9  RETURN to MAIN MENU"},
}};

// No item has a field identifier, so a FormReader finds nothing here.
const std::array<FormItem, 10> optionsBox = {{
    {ui::roleHighlight, 13, 53, "", "EXPORT Options"},
    {ui::roleHighlight, 14, 49, "", "0"},
    {ui::roleNormal, 14, 50, "", ".Name Record"},
    {ui::roleNormal, 15, 49, "", "1.Parent (and Spouse) ID's"},
    {ui::roleNormal, 16, 49, "", "2.Birth/Death Dates"},
    {ui::roleNormal, 17, 49, "", "3.Places (Birth,Death,Marr)"},
    {ui::roleNormal, 18, 49, "", "4.Marriage Date (Most Recent)"},
    {ui::roleNormal, 19, 49, "", "5.Address       (Most Recent)"},
    {ui::roleNormal, 21, 49, "", "6.Use Husband's Surname"},
    {ui::roleNormal, 22, 49, "", "7.Combine Husband & Wife"},
}};

int formColumn(const FormItem& item) {
  if (item.column != 0) return item.column;
  // Half of the spare columns, an exact half rounded up: a 38-character
  // title then has 20 blanks on its left and 21 on its right.
  int spare = kCentreWidth - static_cast<int>(item.text.size());
  // Text of 79 characters or more leaves nothing to share and starts in column 1.
  return spare > 0 ? (spare + 1) / 2 : 1;
}

void paintForm(ui::Context& ctx, FormTable table) {
  for (const FormItem& item : table) {
    ui::setRole(ctx, item.role);
    ui::writeAt(ctx, item.row, formColumn(item), item.text);
  }
}

FormReader::FormReader(ui::Context& ctx, FormTable table, int firstItem, int count)
    : ctx_(ctx), table_(table) {
  // `count` covers labels as well as fields: on mainForm, first item 3 and count 4 give indexes 2
  // to 5, which hold two fields. Testing the sign before the cast keeps a negative count from
  // becoming a huge one.
  std::size_t first = firstItem > 1 ? static_cast<std::size_t>(firstItem - 1) : 0;
  next_ = std::min(first, table_.size());
  end_ = count > 0 ? std::min(table_.size(), next_ + static_cast<std::size_t>(count)) : next_;
}

bool FormReader::nextInputItem() {
  while (next_ < end_) {
    // Advancing before the test lets the next call resume after this item.
    const FormItem& item = table_[next_++];
    if (!item.isInput()) continue;
    current_ = &item;
    row_ = item.row;
    // Centring is not applied here, so an input item needs its own nonzero column.
    column_ = item.column;
    width_ = static_cast<int>(item.text.size());
    ui::setRole(ctx_, item.role);
    ctx_.screen.setCursorVisible(false);
    ctx_.screen.moveCursor(row_, column_);
    return true;
  }
  // The accessors still describe the last field found.
  return false;
}

std::string FormReader::readInputField() {
  // An empty result means no field was left; a field left blank gives its blanks.
  if (!nextInputItem()) return {};
  return ctx_.screen.text(row_, column_, width_);
}

}  // namespace vestrope::forms
