/*
 * Paints the main screen over the remains of another program's display and checks the resulting
 * cells. The fixture's constructor prepares those remains, the test calls paintMainScreen once,
 * and the rest only reads the screen back by row and column, counted from 1. Attributes are
 * compared with the configured role, not with fixed colours, except for the cells that must stay
 * untouched.
 */
#include "shell/main_screen.h"

#include <gtest/gtest.h>

#include "support/main_screen_fixture.h"

namespace vestrope {
namespace {

using testing::cellsHaveAttribute;
using testing::textAt;
using testing::textInAttribute;

constexpr std::uint8_t kTopLeft = 0xC9, kTop = 0xCD, kTopRight = 0xBB, kSide = 0xBA,
                       kBottomLeft = 0xC8, kBottomRight = 0xBC;

class MainScreenTest : public testing::ProgramFixture {
 protected:
  MainScreenTest() {
    // What the previous program left: column 80 and the status line stay.
    ctx.screen.setAttribute(0x70);
    // Clearing fills the screen with the attribute just set, which gives column 80 the 0x70 that
    // the test later looks for.
    ctx.screen.clear();
    writeAt(ctx, 25, 1, "left by ORBELIN");
    clearFrameInterior(ctx, 1, 1);
  }

  // r is a role number, which role() turns into the attribute expected in the cell.
  void expectCell(int row, int column, std::uint8_t character, int r) {
    EXPECT_EQ(screen().characterAt(row, column), character) << "(" << row << ", " << column << ")";
    EXPECT_EQ(screen().attributeAt(row, column), role(r)) << "(" << row << ", " << column << ")";
  }
};

TEST_F(MainScreenTest, PaintsFramesFormsAndValues) {
  paintMainScreen(ctx);
  // The full-screen frame in the active role, the box over it in the
  // inactive role with its corners on the frame's edges.
  expectCell(1, 1, kTopLeft, roleFrameActive);
  expectCell(1, 40, kTop, roleFrameActive);
  expectCell(1, 79, kTopRight, roleFrameActive);
  // Row 11 is the last one where the right edge belongs to the outer frame; from row 12 the box is
  // drawn over it in the inactive role.
  expectCell(11, 79, kSide, roleFrameActive);
  expectCell(24, 1, kBottomLeft, roleFrameActive);
  expectCell(24, 40, kTop, roleFrameActive);
  expectCell(12, 41, kTopLeft, roleFrameInactive);
  expectCell(12, 79, kTopRight, roleFrameInactive);
  expectCell(23, 79, kSide, roleFrameInactive);
  expectCell(24, 41, kBottomLeft, roleFrameInactive);
  expectCell(24, 79, kBottomRight, roleFrameInactive);
  for (int row = 1; row <= 24; ++row) EXPECT_EQ(screen().attributeAt(row, 80), 0x70) << row;
  EXPECT_TRUE(textAt(screen(), 25, 1, "left by ORBELIN"));

  EXPECT_TRUE(textInAttribute(screen(), 3, 21, "* * *  MailMerge Export Program  * * *",
                              role(roleHighlight)));
  // The six file name fields are 14 cells wide, columns 19 to 32, and the names are padded to fill
  // them: NAME.DAT has 8 characters and 6 blanks.
  for (int row = 6; row <= 11; ++row) {
    EXPECT_TRUE(cellsHaveAttribute(screen(), row, 19, 14, role(roleTextField))) << row;
  }
  EXPECT_TRUE(textAt(screen(), 6, 19, "NAME.DAT      "));
  EXPECT_TRUE(textAt(screen(), 11, 19, "MAILMRG.TXT   "));
  EXPECT_TRUE(textInAttribute(screen(), 6, 40, "Printer DEST:", role(roleNormal)));
  EXPECT_TRUE(textInAttribute(screen(), 6, 54, "LPT1:", role(roleTextField)));
  EXPECT_TRUE(textInAttribute(screen(), 6, 70, "1", role(roleNumberField)));
  // Numbers stand at the right of their fields, so the leading blanks count as part of the field
  // and carry its attribute: 80 fills three cells from column 53.
  EXPECT_TRUE(textInAttribute(screen(), 7, 53, " 80", role(roleNumberField)));
  EXPECT_TRUE(textInAttribute(screen(), 7, 66, " 66", role(roleNumberField)));
  EXPECT_TRUE(textInAttribute(screen(), 8, 53, " 0", role(roleNumberField)));
  EXPECT_TRUE(textInAttribute(screen(), 8, 66, "  0", role(roleNumberField)));

  EXPECT_TRUE(textInAttribute(screen(), 13, 53, "EXPORT Options", role(roleHighlight)));
  // The option digits share column 49 but not one role: 0, 5, 6 and 7 are highlighted, 1 and 4 are
  // normal.
  EXPECT_TRUE(textInAttribute(screen(), 14, 49, "0", role(roleHighlight)));
  EXPECT_TRUE(textInAttribute(screen(), 15, 49, "1", role(roleNormal)));
  EXPECT_TRUE(textInAttribute(screen(), 18, 49, "4", role(roleNormal)));
  EXPECT_TRUE(textInAttribute(screen(), 19, 49, "5", role(roleHighlight)));
  EXPECT_TRUE(textInAttribute(screen(), 21, 49, "6", role(roleHighlight)));
  EXPECT_TRUE(textInAttribute(screen(), 22, 49, "7", role(roleHighlight)));
  EXPECT_TRUE(textInAttribute(screen(), 15, 8, "F1  Change FILE Names", role(roleNormal)));
  EXPECT_FALSE(screen().cursorVisible());
}

}  // namespace
}  // namespace vestrope
