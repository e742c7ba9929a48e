#include "forms/form.h"

#include <algorithm>

#include "ui/screen_drawing.h"

namespace vestrope {

namespace {
constexpr char kBlanks14[] = "              ";
constexpr char kBlanks5[] = "     ";
constexpr char kBlanks3[] = "   ";
constexpr char kBlanks2[] = "  ";
constexpr char kBlanks1[] = " ";
static_assert(sizeof kBlanks14 == 15 && sizeof kBlanks5 == 6 && sizeof kBlanks3 == 4);
static_assert(sizeof kBlanks2 == 3 && sizeof kBlanks1 == 2);

// Centred texts share the 79 columns inside the right frame edge.
constexpr int kCentreWidth = 79;
}  // namespace

const std::array<FormItem, 34> mainForm = {{
    {roleHighlight, 3, 0, "", "* * *  MailMerge Export Program  * * *"},
    {roleHighlight, 5, 5, "", "FILE Names:"},
    {roleNormal, 6, 8, "", "NAME File:"},
    {roleTextField, 6, 19, "NFS", kBlanks14},
    {roleNormal, 7, 8, "", "ADDR File:"},
    {roleTextField, 7, 19, "AFS", kBlanks14},
    {roleNormal, 8, 8, "", "MISC File:"},
    {roleTextField, 8, 19, "MFS", kBlanks14},
    {roleNormal, 9, 8, "", "INDX File:"},
    {roleTextField, 9, 19, "IFS", kBlanks14},
    {roleNormal, 10, 8, "", "SELECT   :"},
    {roleTextField, 10, 19, "SFW", kBlanks14},
    {roleNormal, 11, 8, "", "MAILMERGE:"},
    {roleTextField, 11, 19, "MMW", kBlanks14},
    {roleHighlight, 5, 38, "", "PRINTER Parameters:"},
    {roleNormal, 6, 40, "", "Printer DEST:"},
    {roleTextField, 6, 54, "pdest", kBlanks5},
    {roleNormal, 6, 61, "", "SETUP #:"},
    {roleNumberField, 6, 70, "psetup", kBlanks1},
    {roleNormal, 7, 40, "", "Forms WIDTH:"},
    {roleNumberField, 7, 53, "fwidth", kBlanks3},
    {roleNormal, 7, 58, "", "LENGTH:"},
    {roleNumberField, 7, 66, "flength", kBlanks3},
    {roleNormal, 8, 45, "", "MARGIN:"},
    {roleNumberField, 8, 53, "fmargin", kBlanks2},
    {roleNormal, 8, 58, "", "OFFSET:"},
    {roleNumberField, 8, 66, "foffset", kBlanks3},
    {roleHighlight, 14, 5, "", "PRESS Function Key to Select Option"},
    {roleNormal, 15, 8, "", "F1  Change FILE Names"},
    {roleNormal, 16, 8, "", "F2  Change PRINTER Parameters"},
    {roleNormal, 17, 8, "", "F3  Change EXPORT Options"},
    {roleNormal, 18, 8, "", "F4  Create MAILMERGE File"},
    {roleNormal, 19, 8, "", "F5  LIST Exported Data File"},
    {roleNormal, 21, 8, "", "F9  RETURN to MAIN MENU"},
}};

const std::array<FormItem, 10> optionsBox = {{
    {roleHighlight, 13, 53, "", "EXPORT Options"},
    {roleHighlight, 14, 49, "", "0"},
    {roleNormal, 14, 50, "", ".Name Record"},
    {roleNormal, 15, 49, "", "1.Parent (and Spouse) ID's"},
    {roleNormal, 16, 49, "", "2.Birth/Death Dates"},
    {roleNormal, 17, 49, "", "3.Places (Birth,Death,Marr)"},
    {roleNormal, 18, 49, "", "4.Marriage Date (Most Recent)"},
    {roleNormal, 19, 49, "", "5.Address       (Most Recent)"},
    {roleNormal, 21, 49, "", "6.Use Husband's Surname"},
    {roleNormal, 22, 49, "", "7.Combine Husband & Wife"},
}};

int formColumn(const FormItem& item) {
  if (item.column != 0) return item.column;
  // Half of the spare columns, an exact half rounded up: a 38-character
  // title then has 20 blanks on its left and 21 on its right.
  int spare = kCentreWidth - static_cast<int>(item.text.size());
  return spare > 0 ? (spare + 1) / 2 : 1;
}

void paintForm(Context& ctx, FormTable table) {
  for (const FormItem& item : table) {
    setRole(ctx, item.role);
    writeAt(ctx, item.row, formColumn(item), item.text);
  }
}

FormReader::FormReader(Context& ctx, FormTable table, int firstItem, int count)
    : ctx_(ctx), table_(table) {
  std::size_t first = firstItem > 1 ? static_cast<std::size_t>(firstItem - 1) : 0;
  next_ = std::min(first, table_.size());
  end_ = count > 0 ? std::min(table_.size(), next_ + static_cast<std::size_t>(count)) : next_;
}

bool FormReader::nextInputItem() {
  while (next_ < end_) {
    const FormItem& item = table_[next_++];
    if (!item.isInput()) continue;
    current_ = &item;
    row_ = item.row;
    column_ = item.column;
    width_ = static_cast<int>(item.text.size());
    setRole(ctx_, item.role);
    ctx_.screen.setCursorVisible(false);
    ctx_.screen.moveCursor(row_, column_);
    return true;
  }
  return false;
}

std::string FormReader::readInputField() {
  if (!nextInputItem()) return {};
  return ctx_.screen.text(row_, column_, width_);
}

}  // namespace vestrope
