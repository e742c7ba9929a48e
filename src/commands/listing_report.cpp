#include "commands/listing_report.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <string>
#include <string_view>

#include "forms/main_screen_values.h"
#include "ui/number_text.h"
#include "ui/screen_drawing.h"

namespace vestrope::commands {

namespace {

constexpr std::string_view kPrintingText = "Printing Exported Data Listing";
constexpr int kScreenWidth = 79;

bool isLetter(platform::Key key, char upper) {
  return !key.extended && (key.code == upper || key.code == upper + ('a' - 'A'));
}

void showPrinting(ui::Context& ctx) { ui::showStatusMessage(ctx, 25, kPrintingText); }

// Overwrites lineBuffer from position (counted from 1) with at most
// `limit` characters of text, never past its end.
void placeText(Listing& listing, int position, std::string_view text, std::size_t limit) {
  const std::size_t length = listing.lineBuffer.size();
  if (position < 1 || static_cast<std::size_t>(position) > length) return;
  std::size_t start = static_cast<std::size_t>(position - 1);
  std::size_t count = std::min({text.size(), limit, length - start});
  listing.lineBuffer.replace(start, count, text.substr(0, count));
  listing.textFrom = std::min(listing.textFrom, start);
  listing.textTo = std::max(listing.textTo, start + count);
}

// The write-error handler: true to retry, false when the user gave up
// with Esc (then nothing held for the channel is sent any more).
bool retryAfterWriteError(ui::Context& ctx, Listing& listing) {
  ui::showStatusMessage(ctx, 28, "Error writing to " + listing.listDevice + "...");
  platform::Key key = ctx.machine.waitKey();
  ui::clearStatusLine(ctx);
  if (key.isEsc()) {
    listing.listAborted = true;
    listing.listStopRequested = true;
    listing.listChannel->discard();
    return false;
  }
  showPrinting(ctx);
  return true;
}

// Sends one piece; a failure goes to the write-error handler, which
// retries what has not gone out yet until the user gives up with Esc.
// A printer's piece says which of its bytes are the line's text (a job
// that sets pages itself leaves the printer's strings out, and never
// sends part of a piece); the rest of a piece a channel sent in part is
// bytes only.
bool sendPiece(ui::Context& ctx, Listing& listing, std::string_view piece,
               const platform::ListingPiece* parts = nullptr) {
  auto send = [&] {
    return parts != nullptr ? listing.listChannel->send(piece, *parts)
                            : listing.listChannel->send(piece);
  };
  while (!send()) {
    const std::size_t sent = std::min(listing.listChannel->lastSent(), piece.size());
    piece.remove_prefix(sent);
    if (sent > 0) parts = nullptr;
    if (!retryAfterWriteError(ctx, listing)) return false;
  }
  return true;
}

// What a file destination gathered goes out before the listing ends,
// through the same handler.
bool sendHeld(ui::Context& ctx, Listing& listing) {
  while (!listing.listChannel->flush())
    if (!retryAfterWriteError(ctx, listing)) return false;
  return true;
}

std::string dateProduced(ui::Context& ctx) {
  platform::DateTime now = ctx.machine.now();
  char text[32];
  std::snprintf(text, sizeof text, "%02d-%02d-%04d", now.month % 100, now.day % 100,
                now.year % 10000);
  return text;
}

// False when the user declined the listing.
bool confirmNarrowForms(ui::Context& ctx) {
  if (ctx.formsWidth >= kScreenWidth) return true;
  ui::showStatusMessage(
      ctx, 11,
      "Forms width is" + ui::printForm(ctx.formsWidth) + "but line width is 79...continue? (Y/N)");
  for (;;) {
    platform::Key key = ctx.machine.waitKey();
    if (key.isEsc() || isLetter(key, 'N')) return false;
    if (isLetter(key, 'Y')) return true;
    ui::errorTone(ctx);
  }
}

void clearScreen(ui::Context& ctx) {
  ui::setRole(ctx, ui::roleNormal);
  ctx.screen.clear();
}

// A read error ends the listing like a stop: what was printed stays, the
// last page is still ejected.
void reportReadError(ui::Context& ctx, Listing& listing) {
  ui::showStatusMessage(ctx, 22, "Error reading from " + listing.exportNameBuffer.str() + "...");
  ctx.machine.waitKey();
  ui::clearStatusLine(ctx);
}

// Memory that cannot be had ends the listing as a read error does.
void reportNoMemory(ui::Context& ctx) {
  ui::showStatusMessage(ctx, 20, "Listing Stopped: Insufficient Memory...");
  ctx.machine.waitKey();
  ui::clearStatusLine(ctx);
}

void runListing(ui::Context& ctx, Listing& listing) {
  if (!chooseListDevice(ctx, listing)) return;
  if (!confirmNarrowForms(ctx)) return;
  const bool onScreen = listing.listTarget == listTargetScreen;
  if (onScreen) clearScreen(ctx);
  showPrinting(ctx);
  if (onScreen) {
    ctx.screen.moveCursor(1, 1);
    ctx.screen.setCursorVisible(false);
  }

  const int start = listing.listMargin + 1;
  platform::TextReader& file = *listing.exportFile;
  bool noMemory = false;
  try {
    placeText(listing, start, "Tarrowmere: Mailmerge File Listing", std::string::npos);
    listing.pageLineCount = 0;
    printListLine(ctx, listing);
    placeText(listing, start, "Date Produced: " + dateProduced(ctx), std::string::npos);
    printListLine(ctx, listing);
    printListLine(ctx, listing);

    std::string_view line;
    while (!listing.listAborted && !file.atEnd()) {
      if (!file.readLine(line)) break;
      placeText(listing, start, line,
                static_cast<std::size_t>(std::max<int>(listing.listWidth, 0)));
      printListLine(ctx, listing);
      if (listing.listStopRequested) break;
    }
  } catch (const std::bad_alloc&) {
    noMemory = true;
  }
  if (noMemory)
    reportNoMemory(ctx);
  else if (file.failed())
    reportReadError(ctx, listing);

  finishListing(ctx, listing);
  if (onScreen) {
    clearScreen(ctx);
    forms::paintMainScreen(ctx);
  }
}

}  // namespace

bool openExportForListing(ui::Context& ctx, Listing& listing) {
  platform::Opened<platform::TextReader> file = ctx.files.openText(listing.exportNameBuffer.view());
  listing.exportFile = file ? &*file : nullptr;
  if (file) return true;
  ui::errorTone(ctx);
  ui::setRole(ctx, ui::roleNormal);
  ui::showStatusMessage(ctx, 23, "Unable to Open File " + listing.exportNameBuffer.str() + "...");
  ctx.machine.waitKey();
  return false;
}

void printListLine(ui::Context& ctx, Listing& listing) {
  const bool onScreen = listing.listTarget == listTargetScreen;
  listing.listWidth = isScreenDevice(listing.listDevice) ? kScreenWidth : ctx.formsWidth;

  // After the printer was given up nothing more is sent.
  if (!listing.listAborted) {
    std::string& piece = listing.piece;
    piece.clear();
    platform::ListingPiece parts;
    if (++listing.pageLineCount * 10 > ctx.formsLength * 9) {
      listing.pageLineCount = 1;
      if (!onScreen) piece += printerString(ctx, 4) + printerString(ctx, 3);
      parts.newPage = !onScreen;
    }
    const std::size_t offset = static_cast<std::size_t>(std::max<int>(ctx.formsOffset, 0));
    const std::size_t width = static_cast<std::size_t>(std::max<int>(listing.listWidth, 0));
    parts.textFrom = piece.size();
    if (offset < listing.lineBuffer.size()) piece.append(listing.lineBuffer, offset, width);
    parts.textTo = piece.size();
    parts.lineEnd = true;
    if (onScreen)
      piece += '\r';
    else
      piece += printerString(ctx, 3);

    // The whole line goes out in one send, so a failing printer shows at
    // the line it fails on (a file gathers the sends).
    if (sendPiece(ctx, listing, piece, onScreen ? nullptr : &parts) && ctx.machine.pollKey())
      pauseListing(ctx, listing);
  }

  // Only what placeText wrote can be other than blank.
  if (listing.textFrom < listing.textTo)
    std::fill(listing.lineBuffer.begin() + static_cast<std::ptrdiff_t>(listing.textFrom),
              listing.lineBuffer.begin() + static_cast<std::ptrdiff_t>(listing.textTo), ' ');
  listing.textFrom = listing.lineBuffer.size();
  listing.textTo = 0;
  if (onScreen) {
    ctx.screen.moveCursor(ctx.screen.cursorRow(), 1);
    ctx.screen.setCursorVisible(false);
  }
}

void pauseListing(ui::Context& ctx, Listing& listing) {
  const int row = ctx.screen.cursorRow();
  const int column = ctx.screen.cursorColumn();
  ui::showStatusMessage(ctx, 35, "Waiting...");
  while (ctx.machine.pollKey()) {
  }
  if (ctx.machine.waitKey().isEsc())
    listing.listStopRequested = true;
  else
    showPrinting(ctx);
  ctx.screen.moveCursor(row, column);
  ctx.screen.setCursorVisible(false);
}

void finishListing(ui::Context& ctx, Listing& listing) {
  const std::string& newPage = printerString(ctx, 4);
  if (listing.listTarget == listTargetPrinter && listing.pageLineCount > 0 &&
      !listing.listAborted && !newPage.empty()) {
    platform::ListingPiece pageEnd;
    pageEnd.newPage = true;
    sendPiece(ctx, listing, newPage, &pageEnd);
  }
  if (listing.listChannel != nullptr && !listing.listAborted) sendHeld(ctx, listing);
  // A print job prints only once its document is closed; what was sent
  // before a stop is printed too. A printer already given up with Esc is
  // not reported again.
  if (listing.listChannel != nullptr && !listing.listChannel->finish() && !listing.listAborted) {
    ui::showStatusMessage(ctx, 28, "Error writing to " + listing.listDevice + "...");
    ctx.machine.waitKey();
    ui::clearStatusLine(ctx);
  }
  ui::showStatusMessage(ctx, 32, "END of REPORT...");
  ctx.machine.waitKey();
  ui::blankStatusColumns(ctx, 32, 49);
  if (listing.listTarget == listTargetScreen) clearScreen(ctx);
}

void listExportFile(ui::Context& ctx) {
  Listing listing;
  ui::setRole(ctx, ui::roleNormal);
  const auto& names = ctx.state.fileNames;
  std::string_view exportName =
      names.size() > state::slot::kExport ? names[state::slot::kExport].view() : "";
  // A name longer than the buffer is kept whole rather than cut to
  // another file's name.
  listing.exportNameBuffer = state::FixedText(
      std::max(listing.exportNameBuffer.length(), platform::trimName(exportName).size()));
  listing.exportNameBuffer.store(exportName);
  listing.listStopRequested = false;

  // The files of the listing are closed however it ends.
  struct CloseFiles {
    ui::Context& ctx;
    Listing& listing;
    ~CloseFiles() {
      if (listing.listChannel != nullptr) ctx.files.close(listing.listChannel);
      if (listing.exportFile != nullptr) ctx.files.close(listing.exportFile);
    }
  } closeFiles{ctx, listing};

  try {
    if (openExportForListing(ctx, listing)) runListing(ctx, listing);
  } catch (const std::bad_alloc&) {
    // Before the first line or after the last: the listing's own lines
    // stop on their own.
    reportNoMemory(ctx);
  }
}

}  // namespace vestrope::commands
