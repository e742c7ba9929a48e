#include "commands/list_device.h"

#include <algorithm>
#include <cctype>

#include "ui/screen_drawing.h"

namespace vestrope::commands {

namespace {

using ui::statusLine::kLastColumn;
using ui::statusLine::kRow;

std::string_view printerDestination(const ui::Context& ctx) {
  const auto& names = ctx.state.fileNames;
  return names.size() > state::slot::kPrinterDestination
             ? names[state::slot::kPrinterDestination].view()
             : std::string_view();
}

// Like showStatusMessage, but the blanks after the text reach only
// column lastBlank: the rest of the line is left as it was.
void showShortStatusMessage(ui::Context& ctx, int column, std::string_view text, int lastBlank) {
  std::string line(static_cast<std::size_t>(column - 1), ' ');
  line.append(text);
  if (line.size() < static_cast<std::size_t>(lastBlank))
    line.resize(static_cast<std::size_t>(lastBlank), ' ');
  if (line.size() > static_cast<std::size_t>(kLastColumn))
    line.resize(static_cast<std::size_t>(kLastColumn));
  ui::writeAt(ctx, kRow, 1, line);
}

// The question of the target; 0 when it was left with Esc.
int askListTarget(ui::Context& ctx) {
  showStatusMessage(ctx, 26, "ENTER  (1)SCREEN  (2)PRINTER");
  for (;;) {
    platform::Key key = ctx.machine.waitKey();
    if (key.isEsc()) return listTargetNone;
    int number = !key.extended && key.code >= '0' && key.code <= '9' ? key.code - '0' : 0;
    if (number == listTargetScreen || number == listTargetPrinter) return number;
    ui::errorTone(ctx);
  }
}

}  // namespace

bool isScreenDevice(std::string_view name) {
  name = platform::trimName(name);
  constexpr std::string_view screen = "SCRN:";
  return name.size() == screen.size() &&
         std::equal(name.begin(), name.end(), screen.begin(), [](char a, char b) {
           return std::toupper(static_cast<unsigned char>(a)) == b;
         });
}

const std::string& printerString(const ui::Context& ctx, int element) {
  static const std::string none;
  const auto& params = ctx.state.printerParams;
  return element >= 0 && static_cast<std::size_t>(element) < params.size()
             ? params[static_cast<std::size_t>(element)]
             : none;
}

bool openListDevice(ui::Context& ctx, Listing& listing) {
  showStatusMessage(ctx, 31, "Opening file " + listing.listDevice);
  // The open and the start strings may keep the program waiting on the
  // device: the user sees what it is waiting on.
  ctx.machine.showScreen();

  // An earlier attempt opened the channel and then failed on the start
  // strings: it is closed before the channel is opened again.
  if (listing.listChannel != nullptr) {
    ctx.files.close(listing.listChannel);
    listing.listChannel = nullptr;
  }
  // The channel never breaks a line of its own, so nothing needs setting
  // for the line width.
  // A printer reached through the print scheduler shows the job by this
  // name in its queue.
  // A job that sets the listing as pages itself sizes its font to the
  // listing's page: the lines printListLine puts on one, and its width.
  platform::PageShape shape{std::max(1, ctx.formsLength * 9 / 10),
                            std::max<int>(1, ctx.formsWidth)};
  platform::Opened<platform::Channel> channel = ctx.files.openChannel(
      listing.listDevice,
      "MailMerge listing " + std::string(platform::trimName(listing.exportNameBuffer.view())),
      shape);
  if (!channel) return false;
  listing.listChannel = &*channel;

  if (listing.listTarget == listTargetPrinter) {
    std::string start = printerString(ctx, 1) + printerString(ctx, 2) + printerString(ctx, 3);
    if (!start.empty() && !listing.listChannel->send(start, platform::ListingPiece{})) return false;
  }
  // The start strings are out at once; after them a file takes the lines
  // in large writes, while a device still gets one write a line, so that
  // a failing printer shows at its line.
  listing.listChannel->gather();
  return true;
}

bool chooseListDevice(ui::Context& ctx, Listing& listing) {
  bool opened = false;
  listing.listAborted = false;
  std::string_view destination = printerDestination(ctx);

  bool ask = !isScreenDevice(destination);
  if (!ask) {
    listing.listDevice = std::string(destination);
    listing.listTarget = listTargetScreen;
  }
  for (;;) {
    if (ask) {
      listing.listTarget = static_cast<std::int16_t>(askListTarget(ctx));
      if (listing.listTarget == listTargetNone) break;
      ui::clearStatusLine(ctx);
      listing.listDevice =
          listing.listTarget == listTargetScreen ? std::string("SCRN:") : std::string(destination);
    }
    if (openListDevice(ctx, listing)) {
      opened = true;
      break;
    }
    ui::errorTone(ctx);
    showShortStatusMessage(ctx, 26, "Unable to open file " + listing.listDevice + "...", 71);
    ctx.machine.waitKey();
    if (listing.listTarget == listTargetScreen) break;
    ask = true;
  }

  listing.listMargin = listing.listTarget == listTargetPrinter
                           ? static_cast<std::int16_t>(std::max<int>(ctx.formsMargin, 0))
                           : std::int16_t{0};
  return opened;
}

}  // namespace vestrope::commands
