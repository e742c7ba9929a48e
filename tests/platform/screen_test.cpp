/*
 * Checks the cursor and scrolling of an 80 by 25 text screen whose rows and columns count from 1,
 * with row 25 kept apart from the scrolling.
 */
#include "platform/screen.h"

#include <gtest/gtest.h>

namespace vestrope::platform {
namespace {

TEST(Screen, WritesAtTheCursorAndWrapsPastColumn80) {
  Screen s;
  s.setAttribute(0x1F);
  s.moveCursor(3, 79);
  s.write("abc");
  EXPECT_EQ(s.characterAt(3, 79), 'a');
  EXPECT_EQ(s.characterAt(3, 80), 'b');
  EXPECT_EQ(s.characterAt(4, 1), 'c');
  EXPECT_EQ(s.attributeAt(4, 1), 0x1F);
}

TEST(Screen, ScrollsRowsOneTo24AndKeepsRow25) {
  Screen s;
  s.moveCursor(25, 1);
  s.write("status");
  s.moveCursor(1, 1);
  s.write("first");
  s.moveCursor(24, 1);
  s.write("last");
  // Row 24 is the last that scrolls, so the cursor stays there and "last" moves up to row 23.
  s.newLine();
  EXPECT_EQ(s.cursorRow(), 24);
  EXPECT_EQ(s.text(23, 1, 4), "last");
  EXPECT_EQ(s.text(24, 1, 4), "    ");
  EXPECT_EQ(s.text(25, 1, 6), "status");
  EXPECT_NE(s.text(1, 1, 5), "first");
}

TEST(Screen, FillingRow25DropsTheRest) {
  Screen s;
  s.moveCursor(25, 79);
  // Only x and y fit, in columns 79 and 80.
  s.write("xyz");
  EXPECT_EQ(s.characterAt(25, 80), 'y');
  EXPECT_EQ(s.cursorRow(), 25);
  EXPECT_EQ(s.characterAt(24, 1), ' ');
}

}  // namespace
}  // namespace vestrope::platform
