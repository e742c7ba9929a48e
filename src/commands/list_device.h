#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/os/channel.h"
#include "platform/os/text_reader.h"
#include "state/fixed_text.h"
#include "ui/context.h"

namespace vestrope::commands {

// Where a listing goes.
enum ListTarget : std::int16_t {
  listTargetNone = 0,
  listTargetScreen = 1,
  listTargetPrinter = 2,
};

// The values of one listing; they live for one F5 command.
struct Listing {
  std::int16_t listTarget = listTargetNone;
  // The name the channel is opened on: "SCRN:", or the printer
  // destination as stored (blank-padded).
  std::string listDevice;
  platform::Channel* listChannel = nullptr;
  // Blanks before the text of each line; never negative.
  std::int16_t listMargin = 0;
  // A failing printer was given up with Esc.
  bool listAborted = false;

  state::FixedText exportNameBuffer = state::FixedText(14);
  platform::TextReader* exportFile = nullptr;
  // The line being built: always kLineLength characters, blank around
  // the text.
  static constexpr std::size_t kLineLength = 255;
  std::string lineBuffer = std::string(kLineLength, ' ');
  // The part of lineBuffer that text was put in since it was last blank.
  std::size_t textFrom = kLineLength;
  std::size_t textTo = 0;
  std::int16_t listWidth = 79;
  std::int16_t pageLineCount = 0;
  bool listStopRequested = false;
  // The bytes of the line being sent, gathered for one send.
  std::string piece;
};

// "SCRN:" (trailing blanks and the case of the letters aside).
bool isScreenDevice(std::string_view name);

// The printer's control string `element` (1 to 5) of printerParams;
// empty when the state has none.
const std::string& printerString(const ui::Context& ctx, int element);

// Asks for the target (unless the printer destination is the screen),
// opens the channel and sends the start strings. A channel that cannot be
// opened brings the question back. True when the listing can go ahead.
bool chooseListDevice(ui::Context& ctx, Listing& listing);

// Opens listChannel on listDevice and, for the printer destination, sends
// the start strings. False when either fails.
bool openListDevice(ui::Context& ctx, Listing& listing);

}  // namespace vestrope::commands
