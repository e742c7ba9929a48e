/*
 * Opens the database files for the export screen and reports faults on row 25. Each opener clears
 * its pointer in db, has the database layer open the file named in the suite state, then either
 * hands the result to db or shows a message and returns false. openNameFile goes first: the other
 * openers are given db, and their faults include a mismatch with the NAME file. loadSelection
 * works alike for the selection table, but can also succeed with a message.
 */
#include "commands/database_messages.h"

#include <algorithm>
#include <new>
#include <optional>
#include <string_view>
#include <vector>

#include "state/suite_state.h"
#include "ui/colours.h"
#include "ui/number_text.h"
#include "ui/screen_drawing.h"

namespace vestrope::commands {

namespace {

using platform::Fault;
using platform::FaultKind;

using ui::statusLine::kLastColumn;
using ui::statusLine::kRow;

// The message on row 25, then the wait for one key (read and discarded).
void showAndWait(ui::Context& ctx, int column, std::string_view text) {
  ui::showStatusMessage(ctx, column, text);
  ctx.machine.waitKey();
}

std::string unableText(const std::string& name) { return "Unable to open file " + name + "..."; }

void showNoTable(ui::Context& ctx) {
  showAndWait(ctx, 21, "Insufficient Memory to Build Table...");
}

// A table given back to its minimal size, entries 0 to 2; the old one
// goes first, so that the memory it held can be had again.
void minimalTable(std::vector<std::int16_t>& table) {
  table.clear();
  // clear() alone keeps the capacity; this request is what can give the memory back before the new
  // table is allocated.
  table.shrink_to_fit();
  try {
    // If even three entries cannot be had, the table stays empty and the caller still gets to show
    // its message.
    table.assign(3, 0);
  } catch (const std::bad_alloc&) {
  }
}

void showNameFault(ui::Context& ctx, const Fault& fault) {
  if (fault.kind == FaultKind::wrongType) return showAndWait(ctx, 30, "Invalid NAME File...");
  showAndWait(ctx, 25, unableText(fault.file));
}

// The cases differ in what they blank after the key: a wrong type clears the line, a mismatch
// clears nothing, and the rest go on to the code below the switch.
void showAddressFault(ui::Context& ctx, const Fault& fault) {
  switch (fault.kind) {
    case FaultKind::wrongType:
      showAndWait(ctx, 28, "Invalid ADDRESS File...");
      ui::clearStatusLine(ctx);
      return;
    case FaultKind::otherDatabase:
      return showAndWait(ctx, 23, "Unmatched NAME & ADDRESS Files...");
    default:
      break;
  }
  // This opener writes its "unable" message bare, at column 22, and blanks
  // columns 22 to 71 after the key.
  constexpr int kColumn = 22;
  // With kLastColumn at 78, 78 - 22 + 1 = 57 characters fit, so a name of up to 34 is shown whole
  // with the 23 of fixed text. The min keeps resize from lengthening a shorter text.
  std::string text = unableText(fault.file);
  // A long name must not reach the two columns the status line never uses.
  text.resize(std::min<std::size_t>(text.size(), kLastColumn - kColumn + 1));
  ui::writeAt(ctx, kRow, kColumn, text);
  ctx.machine.waitKey();
  ui::blankStatusColumns(ctx, kColumn, 71);
}

void showMiscFault(ui::Context& ctx, const Fault& fault) {
  switch (fault.kind) {
    case FaultKind::wrongType:
      showAndWait(ctx, 30, "Invalid MISC File...");
      ui::clearStatusLine(ctx);
      return;
    case FaultKind::otherDatabase:
      return showAndWait(ctx, 25, "Unmatched NAME & MISC Files...");
    case FaultKind::badHeader:
    case FaultKind::noMemory:
      // openMiscFile stores a new table only on success, so this cuts down the one held from
      // before.
      minimalTable(ctx.miscRecordTable);
      return showNoTable(ctx);
    default:
      return showAndWait(ctx, 22, unableText(fault.file));
  }
}

void showIndexFault(ui::Context& ctx, const Fault& fault) {
  switch (fault.kind) {
    case FaultKind::wrongType:
      return showAndWait(ctx, 30, "Invalid INDEX File...");
    case FaultKind::otherDatabase:
      return showAndWait(ctx, 25, "Unmatched NAME & INDEX Files...");
    case FaultKind::badHeader:
      return showAndWait(ctx, 28, "Incomplete INDEX File...");
    default:
      // Capitalised unlike the other openers' message.
      return showAndWait(ctx, 23, "Unable to Open File " + fault.file + "...");
  }
}

void showSelectUnable(ui::Context& ctx, const std::string& name) {
  showAndWait(ctx, 25, unableText(name));
  ui::clearStatusLine(ctx);
}

void showSelectFault(ui::Context& ctx, const Fault& fault) {
  ui::setRole(ctx, ui::roleNormal);
  switch (fault.kind) {
    case FaultKind::wrongType:
      return showAndWait(ctx, 27, "Invalid SELECT Work File...");
    case FaultKind::otherDatabase:
      return showAndWait(ctx, 21, "Unmatched NAME & Select Work Files...");
    case FaultKind::noMemory:
      // Only this fault gives up the previous selection; the other cases leave ctx.selectionTable
      // as it was.
      minimalTable(ctx.selectionTable);
      return showNoTable(ctx);
    default:
      return showSelectUnable(ctx, fault.file);
  }
}

// Shows the progress of readSelection on the status line. It holds a reference to the context and
// must not outlive it. setLoaded sets no role itself and relies on loadingTable having done so.
class LoadingMessages : public db::SelectionProgress {
 public:
  explicit LoadingMessages(ui::Context& ctx) : ctx_(ctx) {}
  void loadingTable() override {
    ui::setRole(ctx_, ui::roleNormal);
    ui::showStatusMessage(ctx_, 23, "Loading Selection Table at " + ui::timeOfDay(ctx_));
  }
  void setLoaded(std::int16_t sets) override {
    ui::showStatusMessage(
        ctx_, 22, "Selection Set #" + ui::printForm(sets) + "Loaded at " + ui::timeOfDay(ctx_));
  }

 private:
  ui::Context& ctx_;
};

}  // namespace

bool openNameFile(ui::Context& ctx, db::Database& db) {
  // Cleared before the open, so that a failure leaves no count or file of an earlier database in
  // db.
  db.personCount = 0;
  db.nameFile = nullptr;
  ui::setRole(ctx, ui::roleNormal);
  auto name = db::openName(ctx.files, heldFileName(ctx, state::slot::kName));
  if (!name) {
    showNameFault(ctx, name.fault());
    return false;
  }
  db.take(*name);
  return true;
}

bool openAddressFile(ui::Context& ctx, db::Database& db) {
  db.addressFile = nullptr;
  auto address = db::openAddress(ctx.files, heldFileName(ctx, state::slot::kAddress), db);
  if (!address) {
    showAddressFault(ctx, address.fault());
    return false;
  }
  db.take(*address);
  return true;
}

bool openMiscFile(ui::Context& ctx, db::Database& db) {
  db.miscFile = nullptr;
  ui::setRole(ctx, ui::roleNormal);
  auto misc = db::openMisc(ctx.files, heldFileName(ctx, state::slot::kMisc), db);
  if (!misc) {
    showMiscFault(ctx, misc.fault());
    return false;
  }
  // The record table goes to the context, not to db: take gets misc with its table already moved
  // out.
  ctx.miscRecordTable = std::move(misc->recordTable);
  db.take(*misc);
  return true;
}

bool openIndexFile(ui::Context& ctx, db::Database& db) {
  db.indexFile = nullptr;
  auto index = db::openIndex(ctx.files, heldFileName(ctx, state::slot::kIndex), db);
  if (!index) {
    showIndexFault(ctx, index.fault());
    return false;
  }
  db.take(*index);
  return true;
}

bool loadSelection(ui::Context& ctx, db::Database& db, bool allRecords) {
  LoadingMessages messages(ctx);
  auto selection =
      allRecords
          ? db::selectAll(db)
          : db::readSelection(ctx.files, heldFileName(ctx, state::slot::kSelect), db, &messages);
  if (!selection) {
    // An empty database ends the export without a word.
    if (selection.fault().kind != FaultKind::noRecords) showSelectFault(ctx, selection.fault());
    return false;
  }
  // The fault and the table are copied out first, because selection must not be read after the
  // move below.
  const std::optional<Fault> cutShort = selection->cutShort;
  ctx.selectionTable = selection->table;
  db.take(std::move(*selection));
  // A table cut short is still used: the message comes after db has taken what was loaded, and the
  // result is true.
  if (cutShort) showSelectUnable(ctx, cutShort->file);
  return true;
}

std::string heldFileName(const ui::Context& ctx, int slot) {
  const auto& names = ctx.state.fileNames;
  // A slot outside the table gives an empty name instead of a read out of bounds.
  if (slot < 0 || slot >= static_cast<int>(names.size())) return {};
  return names[static_cast<std::size_t>(slot)].str();
}

}  // namespace vestrope::commands
