/*
 * Checks how file names, printer numbers and export options from the context appear on the painted
 * main screen. The screen tests set values in the context, call showFileNames, showPrinterValues
 * or showOptionMark, and read the cells back by position and role. Text is cut or padded to its
 * field, numbers are right-aligned or replaced by asterisks, and an option shows only in the role
 * of its digit.
 */
#include "forms/main_screen_values.h"

#include <gtest/gtest.h>

#include "forms/form.h"
#include "support/main_screen_fixture.h"

namespace vestrope::forms {
namespace {

using support::textInAttribute;

class MainScreenValuesTest : public support::ProgramFixture {
 protected:
  // Both forms have to be on the screen first, because the tests also check that the labels beside
  // the values are left alone.
  MainScreenValuesTest() {
    paintForm(ctx, mainForm);
    paintForm(ctx, optionsBox);
  }
};

TEST_F(MainScreenValuesTest, FileNamesGoIntoTheirFieldsInSlotOrder) {
  ctx.state.fileNames[state::slot::kSelect].store("PICKED.WRK");
  showFileNames(ctx);
  const char* expected[] = {"NAME.DAT      ", "ADDRESS.DAT   ", "MISC.DAT      ",
                            "INDEX.DAT     ", "PICKED.WRK    ", "MAILMRG.TXT   "};
  // Slot i belongs to row 6 + i, so the select file, fifth in the list, lands on row 10 beside its
  // label.
  for (int i = 0; i < 6; ++i) {
    EXPECT_TRUE(textInAttribute(screen(), 6 + i, 19, expected[i], role(ui::roleTextField)));
  }
  EXPECT_FALSE(screen().cursorVisible());
  EXPECT_EQ(screen().attribute(), role(ui::roleTextField));
}

TEST_F(MainScreenValuesTest, SlotsOfAnotherWidthAreShownAtTheFieldsWidth) {
  ctx.state.fileNames[state::slot::kName] = state::FixedText::of("A-VERY-LONG-NAME.DAT");
  ctx.state.fileNames[state::slot::kAddress] = state::FixedText::of("AD");
  ctx.state.fileNames[state::slot::kPrinterDestination] = state::FixedText::of("PRINTOUT.TXT");
  // Old text in the field tests the padding: AD must be followed by twelve blanks, or letters of
  // the earlier value would remain.
  ui::writeAt(ctx, 7, 19, "left by an edit");
  showFileNames(ctx);
  showPrinterValues(ctx);
  EXPECT_TRUE(textInAttribute(screen(), 6, 19, "A-VERY-LONG-NA", role(ui::roleTextField)));
  EXPECT_TRUE(textInAttribute(screen(), 7, 19, "AD            ", role(ui::roleTextField)));
  EXPECT_TRUE(textInAttribute(screen(), 6, 54, "PRINT", role(ui::roleTextField)));
  EXPECT_TRUE(textInAttribute(screen(), 6, 61, "SETUP #:", role(ui::roleNormal)));
  // The name has 20 characters and the field 14, so column 33 is the first cell a spill would
  // reach.
  EXPECT_EQ(screen().characterAt(6, 33), ' ');
}

TEST_F(MainScreenValuesTest, PrinterValuesAreRightAlignedInTheirPictures) {
  // One digit for a field of two and three digits for a field of three: the first needs a leading
  // blank, the second fills its field.
  ctx.formsMargin = 5;
  ctx.formsOffset = 255;
  showPrinterValues(ctx);
  EXPECT_TRUE(textInAttribute(screen(), 6, 54, "LPT1:", role(ui::roleTextField)));
  EXPECT_TRUE(textInAttribute(screen(), 6, 70, "1", role(ui::roleNumberField)));
  EXPECT_TRUE(textInAttribute(screen(), 7, 53, " 80", role(ui::roleNumberField)));
  EXPECT_TRUE(textInAttribute(screen(), 7, 66, " 66", role(ui::roleNumberField)));
  EXPECT_TRUE(textInAttribute(screen(), 8, 53, " 5", role(ui::roleNumberField)));
  EXPECT_TRUE(textInAttribute(screen(), 8, 66, "255", role(ui::roleNumberField)));
  // The labels beside them are untouched.
  EXPECT_TRUE(textInAttribute(screen(), 7, 58, "LENGTH:", role(ui::roleNormal)));
  EXPECT_FALSE(screen().cursorVisible());
}

TEST(PictureText, FitsRightAlignedOrFillsWithAsterisks) {
  struct Case {
    std::int16_t value;
    int width;
    const char* text;
  };
  // Negative values become asterisks even where their characters would fit: -5 has two, yet gives
  // two asterisks. 10 is the smallest value too wide for one digit.
  for (Case c :
       {Case{80, 3, " 80"}, Case{0, 2, " 0"}, Case{0, 3, "  0"}, Case{999, 3, "999"},
        Case{9, 1, "9"}, Case{10, 1, "*"}, Case{12, 1, "*"}, Case{1000, 3, "***"},
        Case{-5, 2, "**"}, Case{-1, 3, "***"}, Case{-32768, 3, "***"}, Case{32767, 5, "32767"}}) {
    EXPECT_EQ(pictureText(c.value, c.width), c.text) << c.value << " in " << c.width;
  }
}

TEST_F(MainScreenValuesTest, ValuesThatDoNotFitShowAsAsterisks) {
  ctx.setupNumber = 12;
  ctx.formsWidth = 1000;
  ctx.formsMargin = -3;
  showPrinterValues(ctx);
  EXPECT_TRUE(textInAttribute(screen(), 6, 70, "*", role(ui::roleNumberField)));
  EXPECT_TRUE(textInAttribute(screen(), 7, 53, "***", role(ui::roleNumberField)));
  EXPECT_TRUE(textInAttribute(screen(), 8, 53, "**", role(ui::roleNumberField)));
  // Nothing spills over the label that follows.
  EXPECT_TRUE(textInAttribute(screen(), 7, 58, "LENGTH:", role(ui::roleNormal)));
  EXPECT_TRUE(textInAttribute(screen(), 8, 58, "OFFSET:", role(ui::roleNormal)));
}

TEST_F(MainScreenValuesTest, OptionMarksFollowTheBitsAtTheirRows) {
  // exportOptions is 112 after start-up: options 5, 6 and 7 on.
  showPrinterValues(ctx);
  const int rows[] = {15, 16, 17, 18, 19, 21, 22};
  // Option k + 1 is bit k, and 112 is 16 + 32 + 64, so bits 4 to 6 are set. The rows come from a
  // list because option 6 skips the blank row 20.
  for (int k = 0; k < 7; ++k) {
    std::string digit(1, static_cast<char>('1' + k));
    EXPECT_TRUE(textInAttribute(screen(), rows[k], 49, digit,
                                role(k >= 4 ? ui::roleHighlight : ui::roleNormal)))
        << "option " << k + 1;
    // Only the digit is repainted; the rest of the label keeps role 1.
    EXPECT_EQ(screen().attributeAt(rows[k], 50), role(ui::roleNormal));
  }
  EXPECT_TRUE(textInAttribute(screen(), 14, 49, "0", role(ui::roleHighlight)));
  EXPECT_TRUE(support::textAt(screen(), 20, 49, std::string(30, ' ')));
}

TEST_F(MainScreenValuesTest, ShowOptionMarkPaintsOneDigit) {
  // The index counts from 0 and the digits from 1: index 5 looks at bit 32 and paints the 6, while
  // index 4 looks at bit 16, which is clear, and paints the 5 in the normal role.
  ctx.exportOptions = 32;
  showOptionMark(ctx, 5);
  EXPECT_TRUE(textInAttribute(screen(), 21, 49, "6", role(ui::roleHighlight)));
  showOptionMark(ctx, 4);
  EXPECT_TRUE(textInAttribute(screen(), 19, 49, "5", role(ui::roleNormal)));
  EXPECT_FALSE(screen().cursorVisible());
  EXPECT_EQ(screen().attribute(), role(ui::roleNormal));
}

TEST_F(MainScreenValuesTest, RepaintingThePrinterValuesLeavesNoStaleMark) {
  showPrinterValues(ctx);
  // Going from 112 to 5 turns options 5 to 7 off and 1 and 3 on. Digits of cleared bits must be
  // repainted as well, or their old highlight would stay.
  ctx.exportOptions = 1 | 4;
  showPrinterValues(ctx);
  const int rows[] = {15, 16, 17, 18, 19, 21, 22};
  for (int k = 0; k < 7; ++k) {
    EXPECT_EQ(screen().attributeAt(rows[k], 49),
              role(k == 0 || k == 2 ? ui::roleHighlight : ui::roleNormal))
        << "option " << k + 1;
  }
}

}  // namespace
}  // namespace vestrope::forms
