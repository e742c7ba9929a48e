#pragma once

#include <string_view>

#include "ui/colours.h"
#include "ui/context.h"

// What every screen draws with: role colours, text at a place, frames
// and the status line, and the error tone and clock beside them.
namespace vestrope::ui {

// The status line is row 25; it is written through column 78 only, so
// that columns 79 and 80 keep whatever they hold.
namespace statusLine {
inline constexpr int kRow = 25;
inline constexpr int kLastColumn = 78;
}  // namespace statusLine

// Every frame has its right side in column 79 and its bottom in row 24,
// so what is written inside one ends at column 78.
inline constexpr int kFrameRightColumn = 79;
inline constexpr int kFrameBottomRow = 24;

// The main screen's options box, a frame inside the full-screen frame.
inline constexpr int kOptionsBoxTop = 12;
inline constexpr int kOptionsBoxLeft = 41;

// Makes colourFg(role) and colourBg(role) the current colours.
void setRole(Context& ctx, int role);
// The attribute byte of a role's colours.
std::uint8_t roleAttribute(const Context& ctx, int role);

// Places the cursor, hidden, at (row, column) and writes text there in the
// current colours.
void writeAt(Context& ctx, int row, int column, std::string_view text);

// A frame from (topRow, leftColumn) to (24, 79) in the current colours,
// with the eight frame characters of the state.
void drawFrame(Context& ctx, int topRow, int leftColumn);
// Blanks the inside of such a frame (rows topRow+1..23, columns
// leftColumn+1..78) in role 1.
void clearFrameInterior(Context& ctx, int topRow, int leftColumn);
// The main screen's two frames, the full screen's from (1, 1) and the
// options box's: the one that has the focus in the active frame role, the
// other in the inactive one.
enum class FrameFocus { screen, options };
void drawMainFrames(Context& ctx, FrameFocus focus);

// The status line, row 25: blanks over columns 1..column-1, the text from
// column, blanks through column 78, in the current colours, cursor hidden.
// Columns 79 and 80 are never written.
void showStatusMessage(Context& ctx, int column, std::string_view text);
// Blanks over columns 1..78 of row 25.
void clearStatusLine(Context& ctx);
// Blanks over columns from..to of row 25, in the current colours.
void blankStatusColumns(Context& ctx, int from, int to);

// One tone of toneFrequency hertz for toneDuration ticks.
void errorTone(Context& ctx);

// The current time of day as HH:MM:SS.
std::string timeOfDay(Context& ctx);

}  // namespace vestrope::ui
