#pragma once

#include <cstdint>
#include <string>

#include "db/database.h"
#include "ui/context.h"

namespace vestrope::commands {

// The database openers as the export run shows them: each opens its file
// through the database layer and turns a fault into the opener's own
// message on row 25, at the opener's column, waits for one key and blanks
// what the opener blanks. The file names come from the suite state's
// fileNames slots.
bool openNameFile(ui::Context& ctx, db::Database& db);
bool openAddressFile(ui::Context& ctx, db::Database& db);
// The record table it reserves goes to ctx.miscRecordTable.
bool openMiscFile(ui::Context& ctx, db::Database& db);
bool openIndexFile(ui::Context& ctx, db::Database& db);
// allRecords: true for "1) ALL Records". Shows the loading messages; the
// table goes into db and a copy to ctx.selectionTable, which keeps the
// last selection for the program's lifetime.
bool loadSelection(ui::Context& ctx, db::Database& db, bool allRecords);

// The file name of a fileNames slot exactly as held, padding included.
std::string heldFileName(const ui::Context& ctx, int slot);

}  // namespace vestrope::commands
