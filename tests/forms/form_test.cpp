/*
 * Checks that form tables are painted and read back correctly on the fixture's 80-column screen.
 * Some tests paint a table with paintForm and compare text, attributes, the current role and the
 * cursor. Others walk a range of the table with FormReader, which yields the input fields in turn;
 * readInputField then takes a field's text from the screen cells themselves. Screen rows and
 * columns count from 1.
 */
#include "forms/form.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "support/main_screen_fixture.h"

namespace vestrope::forms {
namespace {

using support::cellsHaveAttribute;
using support::rowText;
using support::textInAttribute;

// A row of 80 blanks with texts placed at their columns.
std::string line(std::vector<std::pair<int, std::string>> texts) {
  // Columns count from 1, so column 21 is index 20. Replacing as many cells as the text has keeps
  // the row at 80, provided the text ends by column 80; a longer one would lengthen the row.
  std::string row(80, ' ');
  for (const auto& [column, text] : texts) row.replace(column - 1, text.size(), text);
  return row;
}

class FormTest : public support::ProgramFixture {};

TEST_F(FormTest, MainFormPaintsEveryRowAsTheScreenShowsIt) {
  paintForm(ctx, mainForm);
  const std::map<int, std::string> rows = {
      {3, line({{21, "* * *  MailMerge Export Program  * * *"}})},
      {5, line({{5, "FILE Names:"}, {38, "PRINTER Parameters:"}})},
      {6, line({{8, "NAME File:"}, {40, "Printer DEST:"}, {61, "SETUP #:"}})},
      {7, line({{8, "ADDR File:"}, {40, "Forms WIDTH:"}, {58, "LENGTH:"}})},
      {8, line({{8, "MISC File:"}, {45, "MARGIN:"}, {58, "OFFSET:"}})},
      {9, line({{8, "INDX File:"}})},
      {10, line({{8, "SELECT   :"}})},
      {11, line({{8, "MAILMERGE:"}})},
      {14, line({{5, "PRESS Function Key to Select Option"}})},
      {15, line({{8, "F1  Change FILE Names"}})},
      {16, line({{8, "F2  Change PRINTER Parameters"}})},
      {17, line({{8, "F3  Change EXPORT Options"}})},
      {18, line({{8, "F4  Create MAILMERGE File"}})},
      {19, line({{8, "F5  LIST Exported Data File"}})},
      {21, line({{8, "F9  RETURN to MAIN MENU"}})},
  };
  // Rows missing from the map must be wholly blank, so text painted on a wrong row fails too.
  for (int row = 1; row <= 25; ++row) {
    auto it = rows.find(row);
    EXPECT_EQ(rowText(screen(), row), it == rows.end() ? std::string(80, ' ') : it->second)
        << "row " << row;
  }
  // The centred title: 20 columns free on its left, 21 on its right.
  EXPECT_TRUE(textInAttribute(screen(), 3, 21, "* * *  MailMerge Export Program  * * *",
                              role(ui::roleHighlight)));
  // The title has 38 characters and covers columns 21 to 58; the cells on either side must keep
  // attribute 7, or the highlight has run over.
  EXPECT_EQ(screen().attributeAt(3, 20), 7);
  EXPECT_EQ(screen().attributeAt(3, 59), 7);
  EXPECT_TRUE(textInAttribute(screen(), 5, 5, "FILE Names:", role(ui::roleHighlight)));
  EXPECT_TRUE(textInAttribute(screen(), 14, 5, "PRESS Function Key to Select Option",
                              role(ui::roleHighlight)));
  EXPECT_TRUE(textInAttribute(screen(), 6, 8, "NAME File:", role(ui::roleNormal)));
  EXPECT_TRUE(textInAttribute(screen(), 21, 8, "F9  RETURN to MAIN MENU", role(ui::roleNormal)));
  // The last item's role stays current.
  EXPECT_EQ(screen().attribute(), role(ui::roleNormal));
  EXPECT_FALSE(screen().cursorVisible());
}

TEST_F(FormTest, MainFormFieldsAreRunsOfTheirRoleAndWidth) {
  paintForm(ctx, mainForm);
  for (int row = 6; row <= 11; ++row) {
    // Fourteen cells from column 19 end at column 32, so 18 and 33 are the neighbours that must
    // not carry the field's role.
    EXPECT_TRUE(cellsHaveAttribute(screen(), row, 19, 14, role(ui::roleTextField))) << row;
    EXPECT_NE(screen().attributeAt(row, 18), role(ui::roleTextField));
    EXPECT_NE(screen().attributeAt(row, 33), role(ui::roleTextField));
  }
  struct Field {
    int row, column, width, role;
  };
  for (Field f : {Field{6, 54, 5, ui::roleTextField}, Field{6, 70, 1, ui::roleNumberField},
                  Field{7, 53, 3, ui::roleNumberField}, Field{7, 66, 3, ui::roleNumberField},
                  Field{8, 53, 2, ui::roleNumberField}, Field{8, 66, 3, ui::roleNumberField}}) {
    EXPECT_TRUE(cellsHaveAttribute(screen(), f.row, f.column, f.width, role(f.role)));
    // Column plus width is the first cell after the field: 54 + 5 gives 59, one past the run from
    // 54 to 58.
    EXPECT_NE(screen().attributeAt(f.row, f.column + f.width), role(f.role));
  }
}

TEST_F(FormTest, OptionsBoxPaintsItsLabels) {
  paintForm(ctx, optionsBox);
  EXPECT_TRUE(textInAttribute(screen(), 13, 53, "EXPORT Options", role(ui::roleHighlight)));
  EXPECT_TRUE(textInAttribute(screen(), 14, 49, "0", role(ui::roleHighlight)));
  EXPECT_TRUE(textInAttribute(screen(), 14, 50, ".Name Record", role(ui::roleNormal)));
  const std::map<int, std::string> labels = {
      {15, "1.Parent (and Spouse) ID's"},    {16, "2.Birth/Death Dates"},
      {17, "3.Places (Birth,Death,Marr)"},   {18, "4.Marriage Date (Most Recent)"},
      {19, "5.Address       (Most Recent)"}, {21, "6.Use Husband's Surname"},
      {22, "7.Combine Husband & Wife"}};
  for (const auto& [row, text] : labels) {
    EXPECT_TRUE(textInAttribute(screen(), row, 49, text, role(ui::roleNormal)));
    // Columns 49 to 80 are 32 cells. The 19 characters of row 16 therefore leave 13 blanks, from
    // column 68 on.
    EXPECT_EQ(rowText(screen(), row, 49 + static_cast<int>(text.size())),
              std::string(32 - text.size(), ' '));
  }
  EXPECT_EQ(rowText(screen(), 20), std::string(80, ' '));
}

TEST(FormColumn, CentresOnColumnsOneTo79WithAHalfRoundedUp) {
  // The expected columns fit (79 - length) / 2 with a half rounded up: 38 characters give 20.5 and
  // so 21, one gives 39, two give 38.5 and so 39. A column of 0 asks for centring; one that is
  // set, such as 7, is returned as it stands.
  EXPECT_EQ(formColumn(mainForm[0]), 21);
  EXPECT_EQ(formColumn(FormItem{1, 1, 0, "", "x"}), 39);
  EXPECT_EQ(formColumn(FormItem{1, 1, 0, "", std::string_view("ab")}), 39);
  EXPECT_EQ(formColumn(FormItem{1, 1, 7, "", "x"}), 7);
}

TEST_F(FormTest, ReaderYieldsTheFieldsOfItsRangeInTableOrder) {
  struct Case {
    FormTable table;
    int first, count;
    std::vector<std::string> fields;
  };
  // Table order is not row order: pdest on row 6 follows the six fields of column 19, which reach
  // down to row 11. Items 28 to 34 hold no field, so that range yields nothing.
  const Case cases[] = {
      {mainForm,
       1,
       34,
       {"NFS", "AFS", "MFS", "IFS", "SFW", "MMW", "pdest", "psetup", "fwidth", "flength", "fmargin",
        "foffset"}},
      {mainForm, 16, 12, {"pdest", "psetup", "fwidth", "flength", "fmargin", "foffset"}},
      {mainForm, 28, 7, {}},
      // A range that runs past the table stops at its end.
      {mainForm, 26, 50, {"foffset"}},
      {optionsBox, 1, 10, {}},
  };
  for (const Case& c : cases) {
    FormReader reader(ctx, c.table, c.first, c.count);
    std::vector<std::string> found;
    while (reader.nextInputItem()) found.emplace_back(reader.current()->fieldId);
    EXPECT_EQ(found, c.fields) << "from item " << c.first;
    // A reader at its end stays there: asking again must not start the range over.
    EXPECT_FALSE(reader.nextInputItem());
  }
}

TEST_F(FormTest, NextInputItemSetsTheFieldsRoleAndPlacesTheHiddenCursor) {
  FormReader reader(ctx, mainForm, 16, 12);
  ASSERT_TRUE(reader.nextInputItem());
  EXPECT_EQ(screen().attribute(), role(ui::roleTextField));
  EXPECT_EQ(screen().cursorRow(), 6);
  EXPECT_EQ(screen().cursorColumn(), 54);
  EXPECT_EQ(reader.width(), 5);
  ASSERT_TRUE(reader.nextInputItem());
  EXPECT_EQ(screen().attribute(), role(ui::roleNumberField));
  EXPECT_EQ(screen().cursorRow(), 6);
  EXPECT_EQ(screen().cursorColumn(), 70);
  EXPECT_EQ(reader.width(), 1);
  EXPECT_FALSE(screen().cursorVisible());
}

TEST_F(FormTest, ReadInputFieldReturnsTheScreenCellsAtTheFieldsWidth) {
  paintForm(ctx, mainForm);
  ui::writeAt(ctx, 6, 54, "LPT");
  ui::writeAt(ctx, 6, 70, "3");
  ui::writeAt(ctx, 7, 53, " 8 0");  // runs one cell past the field
  FormReader reader(ctx, mainForm, 16, 12);
  // Each call moves on to the next field by itself and returns exactly its width in cells, so the
  // three letters come back with two blanks.
  EXPECT_EQ(reader.readInputField(), "LPT  ");
  EXPECT_EQ(reader.readInputField(), "3");
  EXPECT_EQ(reader.readInputField(), " 8 ");
  // Fields that were not written to read as blanks of their width, here 3, 2 and 3 cells.
  EXPECT_EQ(reader.readInputField(), "   ");
  EXPECT_EQ(reader.readInputField(), "  ");
  EXPECT_EQ(reader.readInputField(), "   ");
  // After the sixth field an empty string marks the end; a blank field differs from it because its
  // blanks are kept.
  EXPECT_EQ(reader.readInputField(), "");
}

}  // namespace
}  // namespace vestrope::forms
