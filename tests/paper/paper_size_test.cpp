/*
 * Looks up papers and fonts by the names people give and checks what comes back. Paper sizes are
 * held in points, so the tests convert with kPointsPerMm to compare in millimetres. findPaper and
 * parseFont give an empty result for names they can't use, and the tables assert on it before
 * reading through it. fontFound takes what parseFont returns and asks Fontconfig, so its test
 * needs the DejaVu fonts installed.
 */
#include "paper/paper_size.h"

#include <gtest/gtest.h>

#include <cmath>

#include "paper/font.h"

namespace vestrope::paper {
namespace {

TEST(PaperSize, KnownNamesGiveTheirPwgNameAndSize) {
  struct Case {
    const char* asked;
    const char* pwg;
    double widthMm;
    double heightMm;
  };
  // Case, a "US-" prefix and a "#" make no difference, and a PWG name finds itself. Inch sizes are
  // compared in millimetres: 4.125 x 25.4 = 104.775.
  const Case cases[] = {
      {"A4", "iso_a4_210x297mm", 210, 297},
      {"letter", "na_letter_8.5x11in", 215.9, 279.4},
      {"US-Letter", "na_letter_8.5x11in", 215.9, 279.4},
      {"DL", "iso_dl_110x220mm", 110, 220},
      {"c6", "iso_c6_114x162mm", 114, 162},
      {"C5", "iso_c5_162x229mm", 162, 229},
      {"C4", "iso_c4_229x324mm", 229, 324},
      {"10", "na_number-10_4.125x9.5in", 104.775, 241.3},
      {"#10", "na_number-10_4.125x9.5in", 104.775, 241.3},
      {"iso_c5_162x229mm", "iso_c5_162x229mm", 162, 229},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.asked);
    auto found = findPaper(c.asked);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->pwg, c.pwg);
    EXPECT_NEAR(found->widthPt / kPointsPerMm, c.widthMm, 0.01);
    EXPECT_NEAR(found->heightPt / kPointsPerMm, c.heightMm, 0.01);
  }
  EXPECT_FALSE(findPaper("A7"));
  EXPECT_FALSE(findPaper(""));
}

TEST(PaperSize, LandscapeTurnsTheSizeAndKeepsTheMediaName) {
  const PaperSize dl = landscape(*findPaper("DL"));
  EXPECT_NEAR(dl.widthPt / kPointsPerMm, 220, 0.01);
  EXPECT_NEAR(dl.heightPt / kPointsPerMm, 110, 0.01);
  EXPECT_EQ(dl.pwg, "iso_dl_110x220mm");
}

TEST(PaperSize, CustomSizesGetASelfDescribingName) {
  // The size stands twice, as the name and as the dimensions; whole millimetres carry no decimals.
  EXPECT_EQ(customPwgName(100 * kPointsPerMm, 150.5 * kPointsPerMm),
            "custom_100x150.5mm_100x150.5mm");
}

TEST(PaperSize, TheLocalesPaperIsLetterOnlyForLettersSize) {
  // The locale gives whole millimetres, so Letter's 215.9 x 279.4 arrives as 216 x 279.
  EXPECT_EQ(paperOfLocaleSize(216, 279).name, "Letter");
  EXPECT_EQ(paperOfLocaleSize(210, 297).name, "A4");
  // The C locale has no paper data: A4.
  EXPECT_EQ(paperOfLocaleSize(0, 0).name, "A4");
  EXPECT_EQ(paperOfLocaleSize(216, 356).name, "A4");  // legal is neither
}

TEST(Font, DescriptionsGiveFamilyAndSize) {
  struct Case {
    const char* text;
    const char* family;
    double size;
  };
  // A style word such as "Bold" is left out of the family, and a missing size becomes 10.
  const Case cases[] = {
      {"DejaVu Sans 10", "DejaVu Sans", 10},
      {"DejaVu Sans Mono Bold 9.5", "DejaVu Sans Mono", 9.5},
      {"DejaVu Serif", "DejaVu Serif", 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto font = parseFont(c.text);
    ASSERT_TRUE(font);
    EXPECT_EQ(font->family, c.family);
    EXPECT_DOUBLE_EQ(font->sizePt, c.size);
  }
  EXPECT_FALSE(parseFont(""));
  // A size without a family is refused.
  EXPECT_FALSE(parseFont("12"));
}

TEST(Font, OnlyAFamilyFontconfigHasIsFound) {
  EXPECT_TRUE(fontFound(*parseFont("DejaVu Sans 10")));
  EXPECT_TRUE(fontFound(*parseFont("dejavu sans mono 10")));
  // Fontconfig offers a stand-in for any name; that is not the font asked for.
  EXPECT_FALSE(fontFound(*parseFont("Nosuch Typeface Grotesk 10")));
}

}  // namespace
}  // namespace vestrope::paper
