#pragma once

#include "commands/list_device.h"
#include "ui/context.h"

namespace vestrope::commands {

// F5: list the export file on the screen, a printer or into a file.
void listExportFile(ui::Context& ctx);

// Opens the file named by exportNameBuffer for reading; on failure shows
// why and waits for a key.
bool openExportForListing(ui::Context& ctx, Listing& listing);
// Sends lineBuffer as one listing line, with the page handling, the pause
// on a key and the retry of a failing printer; leaves lineBuffer blank.
void printListLine(ui::Context& ctx, Listing& listing);
// The pause after a key pressed during the listing.
void pauseListing(ui::Context& ctx, Listing& listing);
// Ejects the last page and shows the closing message.
void finishListing(ui::Context& ctx, Listing& listing);

}  // namespace vestrope::commands
