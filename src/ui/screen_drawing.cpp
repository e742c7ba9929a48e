/*
 * Draws text, frames and the status line on the context's screen. All of it passes through
 * writeAt, which uses the attribute that is current, so a role has to be set first; drawMainFrames
 * and clearFrameInterior set theirs themselves and leave it current. Colours and frame characters
 * the state does not have are replaced by defaults, so a short state still gives a whole screen.
 */
#include "ui/screen_drawing.h"

#include <cstdio>
#include <string>

namespace vestrope::ui {

namespace {
using statusLine::kLastColumn;
using statusLine::kRow;

// Positions count from 1, so position 1 is index 0; one the state does not have gives a blank.
char frameChar(const Context& ctx, int position) {
  const std::string& chars = ctx.state.frameChars;
  const auto index = static_cast<std::size_t>(position - 1);
  return position >= 1 && index < chars.size() ? chars[index] : ' ';
}

// A colour of the role's, or `fallback` for a role the state has no colour for.
int roleColour(const std::vector<std::int16_t>& colours, int role, int fallback) {
  const auto index = static_cast<std::size_t>(role);
  return role >= 0 && index < colours.size() ? colours[index] : fallback;
}
}  // namespace

std::uint8_t roleAttribute(const Context& ctx, int role) {
  const state::SuiteState& s = ctx.state;
  return attributeOf(roleColour(s.colourFg, role, 7), roleColour(s.colourBg, role, 0));
}

void setRole(Context& ctx, int role) { ctx.screen.setAttribute(roleAttribute(ctx, role)); }

void writeAt(Context& ctx, int row, int column, std::string_view text) {
  ctx.screen.setCursorVisible(false);
  ctx.screen.moveCursor(row, column);
  ctx.screen.write(text);
}

void drawFrame(Context& ctx, int topRow, int leftColumn) {
  auto edge = [&](int row, char first, char middle, char last) {
    // From column 41 the middle is 79 - 1 - 41 = 37 characters, which with the two ends fills
    // columns 41 to 79.
    std::string line(1, first);
    if (kFrameRightColumn > leftColumn + 1)
      line.append(static_cast<std::size_t>(kFrameRightColumn - 1 - leftColumn), middle);
    line.push_back(last);
    writeAt(ctx, row, leftColumn, line);
  };
  edge(topRow, frameChar(ctx, 1), frameChar(ctx, 2), frameChar(ctx, 3));
  // Only the two side cells of these rows are written, so what stands inside the frame stays.
  for (int row = topRow + 1; row < kFrameBottomRow; ++row) {
    writeAt(ctx, row, leftColumn, std::string(1, frameChar(ctx, 4)));
    writeAt(ctx, row, kFrameRightColumn, std::string(1, frameChar(ctx, 5)));
  }
  edge(kFrameBottomRow, frameChar(ctx, 6), frameChar(ctx, 7), frameChar(ctx, 8));
}

// The box is drawn second because its right side and bottom lie on the full-screen frame's: in
// those shared cells the box's characters and colour have to win.
void drawMainFrames(Context& ctx, FrameFocus focus) {
  const bool boxHasFocus = focus == FrameFocus::options;
  setRole(ctx, boxHasFocus ? roleFrameInactive : roleFrameActive);
  drawFrame(ctx, 1, 1);
  setRole(ctx, boxHasFocus ? roleFrameActive : roleFrameInactive);
  drawFrame(ctx, kOptionsBoxTop, kOptionsBoxLeft);
}

void clearFrameInterior(Context& ctx, int topRow, int leftColumn) {
  // Set before the early return, so role 1 is current afterwards even when the frame has no
  // inside.
  setRole(ctx, roleNormal);
  if (leftColumn + 1 >= kFrameRightColumn) return;
  std::string blanks(static_cast<std::size_t>(kFrameRightColumn - 1 - leftColumn), ' ');
  for (int row = topRow + 1; row < kFrameBottomRow; ++row)
    writeAt(ctx, row, leftColumn + 1, blanks);
}

void showStatusMessage(Context& ctx, int column, std::string_view text) {
  // Column 10 puts nine blanks first; column 1 or less puts none.
  std::string line(static_cast<std::size_t>(column > 1 ? column - 1 : 0), ' ');
  line.append(text);
  // Callers keep within column 78; a longer text is cut there.
  line.resize(static_cast<std::size_t>(kLastColumn), ' ');
  writeAt(ctx, kRow, 1, line);
}

void clearStatusLine(Context& ctx) { blankStatusColumns(ctx, 1, kLastColumn); }

void blankStatusColumns(Context& ctx, int from, int to) {
  // Both ends belong to the range, so 1 to 78 is 78 blanks. A range that runs backwards writes
  // nothing and leaves the cursor alone.
  if (to < from) return;
  writeAt(ctx, kRow, from, std::string(static_cast<std::size_t>(to - from + 1), ' '));
}

void errorTone(Context& ctx) { ctx.machine.tone(ctx.state.toneFrequency, ctx.state.toneDuration); }

std::string timeOfDay(Context& ctx) {
  platform::DateTime now = ctx.machine.now();
  char text[16];
  // The modulo keeps each field short enough for the buffer whatever the clock gives.
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", now.hour % 100, now.minute % 100,
                now.second % 100);
  return text;
}

}  // namespace vestrope::ui
