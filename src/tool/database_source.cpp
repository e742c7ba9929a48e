/*
 * Finds the five files of a database, opens them into a db::Database and puts what goes wrong into
 * words a user can act on. A source is made from a state file or from a directory, and after that
 * both kinds are opened the same way, through the source's own file table and its names by role.
 * openRequested runs the whole path: it makes the source, then has openDatabaseFiles call
 * openDatabase and turn a fault into one line. The openers after NAME are given the db filled so
 * far, so their order is fixed.
 */
#include "tool/database_source.h"

#include <cerrno>
#include <cstring>

#include "db/file_access.h"
#include "state/suite_state.h"

namespace vestrope::tool {

namespace {

// The roles roleOf tries when it matches a fault's role text.
constexpr std::array<db::FileRole, 5> kRoles = {db::FileRole::name, db::FileRole::address,
                                                db::FileRole::misc, db::FileRole::index,
                                                db::FileRole::select};

std::string typeWords(db::FileRole role) {
  switch (role) {
    case db::FileRole::name:
      return "is not a NAME file (its first byte is not \"N\")";
    case db::FileRole::address:
      return "is not an ADDRESS file (its first byte is not \"A\")";
    case db::FileRole::misc:
      return "is not a MISC file (its first byte is not \"M\")";
    case db::FileRole::index:
      return "is not an INDEX file (its first byte is not \"X\")";
    case db::FileRole::select:
      return "is not a SELECT work file (it does not begin with \"W\" and the code 5)";
  }
  // Reached for a value outside the five roles; describe then ends after the path and its colon.
  return {};
}

}  // namespace

// Zero means that no errno was recorded, and strerror would word that as a success.
std::string systemWords(int err) { return err != 0 ? std::strerror(err) : "I/O error"; }

std::optional<db::FileRole> roleOf(const platform::Fault& fault) {
  for (db::FileRole role : kRoles)
    if (fault.role == db::specOf(role).role) return role;
  return std::nullopt;
}

// The screen comes first because the file table is built on it. Both sit behind pointers, so their
// addresses stay the same when the source is moved, and the members' order destroys the table
// before the screen.
DatabaseSource::DatabaseSource(std::filesystem::path directory, std::array<std::string, 5> names)
    : screen_(std::make_unique<platform::Screen>()), names_(std::move(names)) {
  files_ = std::make_unique<platform::FileTable>(*screen_, platform::defaultDevices(), directory);
}

DatabaseSource DatabaseSource::inDirectory(const std::filesystem::path& directory) {
  // name() indexes this list with the role's enumerator value, so the order here and in fromState
  // must be that of db::FileRole.
  return DatabaseSource(directory,
                        {"NAME.DAT", "ADDRESS.DAT", "MISC.DAT", "INDEX.DAT", "SELECT.WRK"});
}

platform::Result<DatabaseSource> DatabaseSource::fromState(const std::filesystem::path& statePath) {
  platform::Result<state::SuiteState> read = state::readStateFile(statePath);
  if (!read) {
    platform::Fault fault = read.fault();
    // The path is put in front here, as callers show the reason alone as their one line.
    fault.reason = state::displayName(statePath) + ": " + fault.reason;
    return fault;
  }
  const state::SuiteState& state = *read;
  // Copies the trimmed name out of the state, which lives only as long as this function, while the
  // source goes on using the names.
  auto held = [&state](int fileSlot) {
    return std::string(
        platform::trimName(state.fileNames[static_cast<std::size_t>(fileSlot)].view()));
  };
  DatabaseSource source(
      platform::suiteDirectory(statePath),
      {held(state::slot::kName), held(state::slot::kAddress), held(state::slot::kMisc),
       held(state::slot::kIndex), held(state::slot::kSelect)});
  // Set for a source made from a state and left empty by inDirectory; setupTablePath and
  // refusedOutput tell the two kinds apart by it.
  source.statePath_ = statePath;
  source.setupTable_ = held(state::slot::kSetupTable);
  return source;
}

std::string DatabaseSource::displayPath(db::FileRole role) const {
  const std::filesystem::path path = files_->resolve(name(role));
  // An empty result from resolve leaves no path to show, so the role stands in for it, as in "(no
  // INDEX file name)".
  if (path.empty()) return "(no " + std::string(db::specOf(role).role) + " file name)";
  return state::displayName(path);
}

std::optional<std::filesystem::path> DatabaseSource::setupTablePath() const {
  if (!statePath_ || setupTable_.empty()) return std::nullopt;
  // Resolved through the same file table as the database files, so a relative name starts from the
  // state file's directory.
  return files_->resolve(setupTable_);
}

std::string DatabaseSource::describe(const platform::Fault& fault) const {
  const std::optional<db::FileRole> role = roleOf(fault);
  // A fault whose role is none of the five is taken for the export file's and worded as a failed
  // write, whatever its kind.
  if (!role) return "the export file: cannot be written (" + systemWords(fault.err) + ")";
  std::string text = displayPath(*role) + ": ";
  switch (fault.kind) {
    case platform::FaultKind::missing:
      return text + "no such file";
    case platform::FaultKind::cannotOpen:
      return text + "cannot be opened (" + systemWords(fault.err) + ")";
    case platform::FaultKind::readError:
      return text + "cannot be read (" + systemWords(fault.err) + ")";
    case platform::FaultKind::writeError:
      return text + "cannot be written (" + systemWords(fault.err) + ")";
    case platform::FaultKind::wrongType:
      return text + typeWords(*role);
    case platform::FaultKind::otherDatabase:
      // The SELECT work file is matched by person count as well as by database id, so its words
      // name both causes.
      if (*role == db::FileRole::select)
        return text + "was made for another database than " + displayPath(db::FileRole::name) +
               " (its database id or person count differs)";
      return text + "belongs to another database than " + displayPath(db::FileRole::name);
    case platform::FaultKind::badHeader:
      // For INDEX this kind means a person count that differs from NAME's; for the other roles it
      // means an unusable record count.
      if (*role == db::FileRole::index)
        return text + "is incomplete: it was made for another person count than " +
               displayPath(db::FileRole::name) + "'s";
      return text + "has a record count in its header that no table can be made for";
    case platform::FaultKind::noMemory:
      return text + "not enough memory for its table";
    case platform::FaultKind::noRecords:
      // Names the NAME file whatever role the fault carries, since that is where the persons are
      // counted.
      return displayPath(db::FileRole::name) + ": holds no persons; there is nothing to export";
    case platform::FaultKind::tooLarge:
    case platform::FaultKind::badContent:
      // Faults of the state file; no database opener reports them.
      break;
  }
  return text + "cannot be used";
}

platform::Result<DatabaseSource> openSource(const std::optional<std::filesystem::path>& statePath,
                                            const std::filesystem::path& directory) {
  // A state file wins over the directory, which is then not looked at.
  if (statePath) return DatabaseSource::fromState(*statePath);
  return DatabaseSource::inDirectory(directory);
}

platform::Result<DatabaseSource> openRequested(
    const std::optional<std::filesystem::path>& statePath, const std::filesystem::path& directory,
    bool savedSelection, bool indexOrder, db::Database& db) {
  platform::Result<DatabaseSource> source = openSource(statePath, directory);
  if (!source) return source;
  // The files are opened through the source's own table, so the source is returned along with the
  // filled db.
  if (platform::Status opened = openDatabaseFiles(*source, savedSelection, indexOrder, db); !opened)
    return opened.fault();
  return source;
}

platform::Status openDatabaseFiles(DatabaseSource& source, bool savedSelection, bool indexOrder,
                                   db::Database& db) {
  platform::Status opened = openDatabase(source, savedSelection, indexOrder, db);
  if (opened) return opened;
  // Kind, role and errno stay as they were and the reason alone is replaced. Lack of memory is
  // worded without a path, as no one file is at fault.
  platform::Fault fault = opened.fault();
  fault.reason =
      fault.kind == platform::FaultKind::noMemory ? "not enough memory" : source.describe(fault);
  return fault;
}

platform::Status openDatabase(DatabaseSource& source, bool savedSelection, bool indexOrder,
                              db::Database& db) {
  platform::FileTable& files = source.files();
  auto name = db::openName(files, source.name(db::FileRole::name));
  if (!name) return name.fault();
  // Each part is handed to db before the next opener runs, because that opener is passed db. A
  // fault further down leaves db holding the parts taken so far, so a caller must not use it after
  // a failure.
  db.take(*name);
  auto address = db::openAddress(files, source.name(db::FileRole::address), db);
  if (!address) return address.fault();
  db.take(*address);
  auto misc = db::openMisc(files, source.name(db::FileRole::misc), db);
  if (!misc) return misc.fault();
  db.take(*misc);
  auto selection = savedSelection ? db::readSelection(files, source.name(db::FileRole::select), db)
                                  : db::selectAll(db);
  if (!selection) return selection.fault();
  // A selection can be read and still carry a fault for flags that were cut short. This has to be
  // looked at before the move below gives the selection away.
  if (selection->cutShort) return *selection->cutShort;
  db.take(std::move(*selection));
  // Without index order the INDEX file is not opened, so a missing or outdated one does no harm to
  // a run in ID order.
  if (indexOrder) {
    auto index = db::openIndex(files, source.name(db::FileRole::index), db);
    if (!index) return index.fault();
    db.take(*index);
  }
  return platform::done();
}

}  // namespace vestrope::tool
