/*
 * Paints role colours, text, frames and the status line for callers in namespace vestrope.
 * roleAttribute turns a role into an attribute, setRole makes it current, and writeAt puts text on
 * the screen in it. The frame and status line calls build runs of characters and hand them to
 * writeAt. A frame's right side and bottom are fixed, so a caller chooses only its top left
 * corner.
 */
#include "ui/screen_means.h"

#include <cstdio>
#include <string>

namespace vestrope {

namespace {
constexpr int kStatusRow = 25;
constexpr int kLastStatusColumn = 78;

// drawFrame asks for positions 1 to 8; one past the end of frameChars is a blank, so a short
// string still gives a frame of full size.
char frameChar(const Context& ctx, int position) {
  const std::string& chars = ctx.state.frameChars;
  return position <= static_cast<int>(chars.size()) ? chars[position - 1] : ' ';
}
}  // namespace

std::uint8_t roleAttribute(const Context& ctx, int role) {
  const SuiteState& s = ctx.state;
  // The two lists are tested apart, so a role missing from one still gets its colour from the
  // other.
  int fg = role >= 0 && role < static_cast<int>(s.colourFg.size()) ? s.colourFg[role] : 7;
  int bg = role >= 0 && role < static_cast<int>(s.colourBg.size()) ? s.colourBg[role] : 0;
  return attributeOf(fg, bg);
}

void setRole(Context& ctx, int role) { ctx.screen.setAttribute(roleAttribute(ctx, role)); }

void writeAt(Context& ctx, int row, int column, std::string_view text) {
  ctx.screen.setCursorVisible(false);
  ctx.screen.moveCursor(row, column);
  ctx.screen.write(text);
}

void drawFrame(Context& ctx, int topRow, int leftColumn) {
  auto edge = [&](int row, char first, char middle, char last) {
    std::string line(1, first);
    // For leftColumn 1 the middle is 77 characters, columns 2 to 78. From leftColumn 79 on the
    // difference is negative and would turn into a huge size without the test.
    if (78 >= leftColumn + 1) line.append(static_cast<std::size_t>(78 - leftColumn), middle);
    line.push_back(last);
    writeAt(ctx, row, leftColumn, line);
  };
  edge(topRow, frameChar(ctx, 1), frameChar(ctx, 2), frameChar(ctx, 3));
  for (int row = topRow + 1; row <= 23; ++row) {
    writeAt(ctx, row, leftColumn, std::string(1, frameChar(ctx, 4)));
    writeAt(ctx, row, 79, std::string(1, frameChar(ctx, 5)));
  }
  edge(24, frameChar(ctx, 6), frameChar(ctx, 7), frameChar(ctx, 8));
}

void clearFrameInterior(Context& ctx, int topRow, int leftColumn) {
  setRole(ctx, roleNormal);
  // A leftColumn of 78 or more leaves no column inside; role 1 has been made current all the same.
  if (leftColumn + 1 > 78) return;
  std::string blanks(static_cast<std::size_t>(78 - leftColumn), ' ');
  for (int row = topRow + 1; row <= 23; ++row) writeAt(ctx, row, leftColumn + 1, blanks);
}

void showStatusMessage(Context& ctx, int column, std::string_view text) {
  std::string line(static_cast<std::size_t>(column > 1 ? column - 1 : 0), ' ');
  line.append(text);
  // A line of 30 characters gets 48 blanks here and passes the resize unchanged; one of 90 skips
  // this step and is cut to 78.
  if (line.size() < kLastStatusColumn) line.append(kLastStatusColumn - line.size(), ' ');
  // Callers keep within column 78; a longer text is cut there.
  line.resize(kLastStatusColumn);
  writeAt(ctx, kStatusRow, 1, line);
}

void clearStatusLine(Context& ctx) { blankStatusColumns(ctx, 1, kLastStatusColumn); }

void blankStatusColumns(Context& ctx, int from, int to) {
  // Stops a backward range before its length is made unsigned: 5 to 3 would give -1 and so a huge
  // count.
  if (to < from) return;
  writeAt(ctx, kStatusRow, from, std::string(static_cast<std::size_t>(to - from + 1), ' '));
}

void errorTone(Context& ctx) { ctx.machine.tone(ctx.state.toneFrequency, ctx.state.toneDuration); }

std::string timeOfDay(Context& ctx) {
  platform::DateTime now = ctx.machine.now();
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", now.hour % 100, now.minute % 100,
                now.second % 100);
  return text;
}

}  // namespace vestrope
