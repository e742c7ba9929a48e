#pragma once

#include <array>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "db/database.h"
#include "platform/machine/fault.h"
#include "platform/machine/screen.h"
#include "platform/os/file_table.h"

namespace vestrope::tool {

// Where the five files of a database are: the names a suite state holds
// (relative to the state file's directory), or the usual names in a
// directory, found whatever the case of their letters.
class DatabaseSource {
 public:
  // The database in `directory`.
  static DatabaseSource inDirectory(const std::filesystem::path& directory);
  // The files a state file names, or the fault with its one-line reason
  // when the state cannot be read.
  static platform::Result<DatabaseSource> fromState(const std::filesystem::path& statePath);

  DatabaseSource(DatabaseSource&&) = default;
  DatabaseSource& operator=(DatabaseSource&&) = default;

  platform::FileTable& files() { return *files_; }
  // The name of the role's file as the openers take it.
  const std::string& name(db::FileRole role) const {
    return names_[static_cast<std::size_t>(role)];
  }
  // The path a user knows the file by ("db/NAME.DAT").
  std::string displayPath(db::FileRole role) const;
  // The state file and the printer set-up table it names, when the
  // database came from a state.
  const std::optional<std::filesystem::path>& statePath() const { return statePath_; }
  std::optional<std::filesystem::path> setupTablePath() const;

  // The fault in plain words, the file's path first: "db/ADDRESS.DAT:
  // belongs to another database than db/NAME.DAT".
  std::string describe(const platform::Fault& fault) const;

 private:
  DatabaseSource(std::filesystem::path directory, std::array<std::string, 5> names);

  std::unique_ptr<platform::Screen> screen_;
  std::unique_ptr<platform::FileTable> files_;
  std::array<std::string, 5> names_;
  std::optional<std::filesystem::path> statePath_;
  std::string setupTable_;
};

// The source of the state file, or of the directory; the state's fault,
// its reason in one line, when the state cannot be read.
platform::Result<DatabaseSource> openSource(const std::optional<std::filesystem::path>& statePath,
                                            const std::filesystem::path& directory);

// The files F4 opens, in its order: NAME, ADDRESS, MISC, the selection
// (the SELECT work file for the saved one), and for index order the INDEX
// file. The first fault stops it; a SELECT work file whose flags cannot
// all be read is a fault here, where F4 goes on with a message.
platform::Status openDatabase(DatabaseSource& source, bool savedSelection, bool indexOrder,
                              db::Database& db);

// The files of `source` opened as openDatabase opens them, or the fault
// with the one line that says why not.
platform::Status openDatabaseFiles(DatabaseSource& source, bool savedSelection, bool indexOrder,
                                   db::Database& db);

// The database a program's request names (the state file, or else the
// directory), its source made and its files opened as F4 opens them; or
// the fault with the one line that says why not.
platform::Result<DatabaseSource> openRequested(
    const std::optional<std::filesystem::path>& statePath, const std::filesystem::path& directory,
    bool savedSelection, bool indexOrder, db::Database& db);

// The role a fault's role text names ("NAME" is the NAME file); none for
// the export file's.
std::optional<db::FileRole> roleOf(const platform::Fault& fault);

// The system's words for an errno, or "I/O error" for none.
std::string systemWords(int err);

}  // namespace vestrope::tool
