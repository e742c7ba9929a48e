/*
 * Checks the arithmetic that turns a template, a printer's correction or an envelope size into
 * places on the page, comparing numbers only and drawing nothing. Templates come from the built-in
 * set or from XML added in the test, and placeRect gives the whole label while textRect gives the
 * part that text may use. Places count from 1, and rectangles are in points from the page's
 * top-left corner. A correction goes through parseOffset, then checkAdjustment, then
 * pageTransform; parsing alone does not check its range.
 */
#include "labels/sheet_layout.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vestrope::labels {
namespace {

using paper::kPointsPerInch;
using paper::kPointsPerMm;

// The tolerance absorbs rounding from converting inches and millimetres to points.
void expectRect(const paper::Rect& got, double x, double y, double w, double h) {
  EXPECT_NEAR(got.x, x, 1e-6);
  EXPECT_NEAR(got.y, y, 1e-6);
  EXPECT_NEAR(got.width, w, 1e-6);
  EXPECT_NEAR(got.height, h, 1e-6);
}

// With three columns, place n is in column (n - 1) % 3 and row (n - 1) / 3. Place 30 is thus
// column 2, row 9: 0.15625 + 2 * 2.78125 = 5.71875 in across and 0.5 + 9 = 9.5 in down.
TEST(SheetLayout, PlacesRunAcrossTheTopRowThenEachRowBelow) {
  const SheetDatabase db = SheetDatabase::builtIn();
  const SheetTemplate& s5160 = *db.find("5160").sheet;
  ASSERT_EQ(placesPerSheet(s5160), 30);
  const double in = kPointsPerInch;
  struct Case {
    int place;
    double x, y;
  };
  for (const Case& c : {Case{1, 0.15625, 0.5}, Case{2, 2.9375, 0.5}, Case{3, 5.71875, 0.5},
                        Case{4, 0.15625, 1.5}, Case{30, 5.71875, 9.5}}) {
    SCOPED_TRACE(c.place);
    expectRect(placeRect(s5160, c.place), c.x * in, c.y * in, 2.625 * in, 1 * in);
  }
  // A place that the sheet does not have gives an all-zero rectangle, on both sides of the range 1
  // to 30.
  for (int outside : {0, 31, -1}) expectRect(placeRect(s5160, outside), 0, 0, 0, 0);
}

TEST(SheetLayout, TwoLayoutsAreNumberedByRowAcrossBoth) {
  SheetDatabase db;
  // The left column is the first Layout, the right column the second.
  db.addFile("two.xml", R"(<Glabels-templates>
  <Template brand="Test" part="TWO" size="A4">
    <Label-rectangle id="0" width="80mm" height="20mm">
      <Layout nx="1" ny="3" x0="10mm" y0="20mm" dx="0" dy="30mm"/>
      <Layout nx="1" ny="3" x0="110mm" y0="20mm" dx="0" dy="30mm"/>
    </Label-rectangle>
  </Template>
</Glabels-templates>)");
  const SheetTemplate& two = *db.find("TWO").sheet;
  ASSERT_EQ(placesPerSheet(two), 6);
  const double mm = kPointsPerMm;
  // In millimetres, alternating between the Layouts. Numbering one Layout after the other would
  // put place 2 at 10, 50 instead of 110, 20.
  const double expected[][2] = {{10, 20}, {110, 20}, {10, 50}, {110, 50}, {10, 80}, {110, 80}};
  for (int n = 1; n <= 6; ++n) {
    SCOPED_TRACE(n);
    expectRect(placeRect(two, n), expected[n - 1][0] * mm, expected[n - 1][1] * mm, 80 * mm,
               20 * mm);
  }
}

TEST(SheetLayout, TextKeepsInsideTheMarkupMarginAndARoundLabelsCircle) {
  SheetDatabase db = SheetDatabase::builtIn();
  db.addFile("round.xml", R"(<Glabels-templates>
  <Template brand="Test" part="DOT" size="US-Letter">
    <Label-round id="0" radius="1in">
      <Markup-margin size="0.125in"/>
      <Layout nx="2" ny="1" x0="1in" y0="1in" dx="3in" dy="0"/>
    </Label-round>
  </Template>
</Glabels-templates>)");
  const SheetTemplate& l7160 = *db.find("L7160").sheet;
  // The second column starts one step of 187.2 pt further on. The 5 pt margin comes off all four
  // sides, so width and height lose 10 pt.
  expectRect(textRect(l7160, 2), 21.2 + 187.2 + 5, 43.9 + 5, 181.4 - 10, 108 - 10);
  const SheetTemplate& dot = *db.find("DOT").sheet;
  // The second dot starts at 1 + 3 = 4 in, and its box is as wide as the 2 in diameter.
  expectRect(placeRect(dot, 2), 4 * 72, 72, 144, 144);
  // The square inside a circle of radius 0.875 in about the centre.
  const paper::Rect text = textRect(dot, 2);
  // The margin first shortens the radius from 1 to 0.875 in. The largest square in that circle has
  // half a side of radius / sqrt(2), here about 44.55 pt, so its corners just touch the circle.
  const double half = 0.875 * 72 / std::sqrt(2.0);
  expectRect(text, 5 * 72 - half, 2 * 72 - half, 2 * half, 2 * half);
}

TEST(SheetLayout, APrintersCorrectionIsCheckedAndBecomesThePagesTransform) {
  const paper::PaperSize a4 = paper::a4();
  struct Case {
    const char* offset;
    double scale;
    bool good;
  };
  const Case cases[] = {
      {"0,0", 100, true},     {"1.5,-2", 100, true},   {"-52.5,74.25", 50, true},
      {"52.6,0", 100, false}, {"0,-74.3", 100, false}, {"0,0", 49.9, false},
      {"0,0", 200, true},     {"0,0", 201, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offset);
    auto adjustment = parseOffset(c.offset);
    // Even offsets too large for the paper parse, since only checkAdjustment knows the paper size.
    ASSERT_TRUE(adjustment);
    adjustment->scalePercent = c.scale;
    // checkAdjustment returns a value only when it objects, so an empty result means the
    // correction is good.
    EXPECT_EQ(!checkAdjustment(*adjustment, a4).has_value(), c.good);
  }
  // nan and inf are refused although number parsers commonly read them; a comparison with nan is
  // false, so it could slip past a range check.
  for (const char* bad : {"", "1", "1,", ",2", "a,b", "1,2,3", "1;2", "nan,0", "inf,0"})
    EXPECT_FALSE(parseOffset(bad)) << bad;
  // Millimetres become points and percent becomes a factor, so 150 gives 1.5.
  const paper::Transform t = pageTransform({2, -3, 150});
  EXPECT_NEAR(t.dxPt, 2 * kPointsPerMm, 1e-9);
  EXPECT_NEAR(t.dyPt, -3 * kPointsPerMm, 1e-9);
  EXPECT_DOUBLE_EQ(t.scale, 1.5);
}

TEST(SheetLayout, EnvelopesAreLandscapeWithTheAddressRightOfTheSender) {
  struct Case {
    const char* size;
    const char* pwg;
    double widthMm, heightMm;
  };
  // The PWG names put the short side first, but the expected page has the long side as its width.
  // For number 10, 9.5 in is 241.3 mm and 4.125 in is 104.775 mm. A lower-case name and a leading
  // # are accepted.
  const Case cases[] = {
      {"DL", "iso_dl_110x220mm", 220, 110},
      {"c6", "iso_c6_114x162mm", 162, 114},
      {"C5", "iso_c5_162x229mm", 229, 162},
      {"C4", "iso_c4_229x324mm", 324, 229},
      {"10", "na_number-10_4.125x9.5in", 241.3, 104.775},
      {"#10", "na_number-10_4.125x9.5in", 241.3, 104.775},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    auto envelope = envelopeLayout(c.size);
    ASSERT_TRUE(envelope);
    EXPECT_EQ(envelope->page.pwg, c.pwg);
    EXPECT_NEAR(envelope->page.widthPt / kPointsPerMm, c.widthMm, 0.01);
    EXPECT_NEAR(envelope->page.heightPt / kPointsPerMm, c.heightMm, 0.01);
    const paper::Rect& a = envelope->address;
    const paper::Rect& s = envelope->sender;
    // The address in the right half's lower part, inside the page; the
    // sender above-left of it, not overlapping.
    EXPECT_GE(a.x, envelope->page.widthPt * 0.4);
    EXPECT_GE(a.y, envelope->page.heightPt * 0.4);
    EXPECT_LE(a.x + a.width, envelope->page.widthPt);
    EXPECT_LE(a.y + a.height, envelope->page.heightPt);
    EXPECT_GT(a.width, 60 * kPointsPerMm);
    EXPECT_GT(a.height, 30 * kPointsPerMm);
    // One separation is enough for two rectangles not to overlap: the sender ends left of the
    // address or above it.
    EXPECT_TRUE(s.x + s.width <= a.x || s.y + s.height <= a.y);
  }
  EXPECT_FALSE(envelopeLayout("C3"));
}

}  // namespace
}  // namespace vestrope::labels
