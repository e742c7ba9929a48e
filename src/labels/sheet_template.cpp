/*
 * Builds the label sheet database from directories of template files, and turns lengths and
 * problems from and to text. Loading reads the files directory by directory: whole sheets go in
 * through add(), while entries that only name another part wait in aliases_. Once everything is
 * read, the aliases become sheets or refusals, and the built-in sheets follow. add() keeps the
 * first sheet of a name, so this order decides which one stays. byName_ holds indices into
 * sheets_, so the two must grow together.
 */
#include "labels/sheet_template.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <system_error>

#include "labels/sheet_names.h"

namespace vestrope::labels {

using paper::kPointsPerInch;
using paper::kPointsPerMm;

int SheetTemplate::labelsPerSheet() const {
  int count = 0;
  for (const LabelGrid& grid : layouts) count += grid.nx * grid.ny;
  return count;
}

std::string describe(const TemplateProblem& problem) {
  std::string out = problem.file;
  if (problem.line > 0) out += ":" + std::to_string(problem.line);
  out += ": ";
  if (!problem.templateName.empty()) out += problem.templateName + ": ";
  return shown(out + problem.message);
}

std::optional<double> parseLength(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
    text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
    text.remove_suffix(1);
  double value = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  // from_chars also accepts "inf" and "nan", hence the second test. Empty text fails the first. A
  // negative length passes, and callers refuse it where it makes no sense.
  if (ec != std::errc() || !std::isfinite(value)) return std::nullopt;
  std::string_view unit(ptr, static_cast<std::size_t>(end - ptr));
  while (!unit.empty() && std::isspace(static_cast<unsigned char>(unit.front())))
    unit.remove_prefix(1);
  double points = 0;
  // Units are matched exactly, so "IN" is none. "2pc" gives 24 points.
  if (unit.empty() || unit == "pt")
    points = value;
  else if (unit == "in")
    points = value * kPointsPerInch;
  else if (unit == "mm")
    points = value * kPointsPerMm;
  else if (unit == "cm")
    points = value * 10 * kPointsPerMm;
  else if (unit == "pc")
    points = value * 12;
  else
    return std::nullopt;
  // A number finite in its unit may be none in points (1e308in).
  if (!std::isfinite(points)) return std::nullopt;
  return points;
}

std::vector<std::string> defaultTemplateDirs() {
  std::vector<std::string> dirs;
  const char* config = std::getenv("XDG_CONFIG_HOME");
  const char* home = std::getenv("HOME");
  // A relative XDG_CONFIG_HOME is ignored like an unset one, and HOME is tried instead. With
  // neither, there is no user directory in the list.
  if (config != nullptr && config[0] == '/')
    dirs.push_back(std::string(config) + "/libglabels/templates");
  else if (home != nullptr && home[0] != '\0')
    dirs.push_back(std::string(home) + "/.config/libglabels/templates");
  const char* data = std::getenv("XDG_DATA_DIRS");
  std::string list = data != nullptr && data[0] != '\0' ? data : "/usr/local/share:/usr/share";
  std::stringstream in(list);
  for (std::string dir; std::getline(in, dir, ':');)
    if (!dir.empty() && dir[0] == '/') dirs.push_back(dir + "/libglabels-3.0/templates");
  return dirs;
}

namespace {

// The largest template file taken: the database's largest is under
// 100 kB.
constexpr std::size_t kMostTemplateBytes = 4 << 20;

// The text of one file of the database: a regular file (a link to one
// too) of kMostTemplateBytes at most, opened without waiting for a
// writer. Empty when read, else why not.
std::string readTemplateFile(const std::filesystem::path& path, std::string& text) {
  // O_NONBLOCK keeps a FIFO from blocking the open; the type check below then refuses it. That
  // check uses the open descriptor, so it concerns the very file that is read, even if the path is
  // replaced meanwhile.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return std::string("cannot be read (") + std::strerror(errno) + ")";
  std::string why;
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    why = std::string("cannot be read (") + std::strerror(errno) + ")";
  } else if (!S_ISREG(info.st_mode)) {
    why = "is not a regular file";
  } else if (static_cast<std::uintmax_t>(info.st_size) > kMostTemplateBytes) {
    why = "is larger than 4 MB, more than a template file holds";
  } else {
    // One byte more than allowed: a file that grew after fstat fills it and is recognised below as
    // too large.
    text.resize(kMostTemplateBytes + 1);
    std::size_t have = 0;
    while (have < text.size()) {
      const ssize_t n = ::read(fd, text.data() + have, text.size() - have);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        why = std::string("cannot be read (") + std::strerror(errno) + ")";
        break;
      }
      if (n == 0) break;
      have += static_cast<std::size_t>(n);
    }
    text.resize(have);
    // Grown while it was read.
    if (why.empty() && have > kMostTemplateBytes)
      why = "is larger than 4 MB, more than a template file holds";
  }
  ::close(fd);
  // A failed read may have left part of the file in the text; the caller gets none of it.
  if (!why.empty()) text.clear();
  return why;
}

}  // namespace

// The pointer leads into papers_ and holds until an entry is added. readPaperFile also uses it to
// overwrite a known entry.
const SheetDatabase::PaperEntry* SheetDatabase::paperOf(std::string_view id) const {
  for (const PaperEntry& entry : papers_)
    if (fold(entry.id) == fold(id)) return &entry;
  return nullptr;
}

void SheetDatabase::add(SheetTemplate sheet) {
  // The index is the one the sheet gets from the push_back below. When the name is taken, emplace
  // changes nothing and the new sheet is dropped.
  if (!byName_.emplace(fold(sheet.name()), sheets_.size()).second) return;
  sheets_.push_back(std::move(sheet));
}

void SheetDatabase::resolveAliases() {
  // An alias may name another alias: each is followed down its chain to
  // the sheet at its end, and the chain resolved back up from there, so
  // that every alias is seen a few times at most however long the chains.
  std::unordered_map<std::string, std::size_t> aliasByName;
  for (std::size_t i = 0; i < aliases_.size(); ++i)
    aliasByName.emplace(fold(aliases_[i].name()), i);
  enum class State : unsigned char { pending, following, done };
  std::vector<State> state(aliases_.size(), State::pending);
  std::vector<bool> resolved(aliases_.size(), false);
  std::vector<std::size_t> chain;
  for (std::size_t first = 0; first < aliases_.size(); ++first) {
    chain.clear();
    bool found = false;
    for (std::size_t at = first;;) {
      // This alias was settled by an earlier chain, so its outcome holds for the whole chain that
      // leads to it.
      if (state[at] == State::done) {
        found = resolved[at];
        break;
      }
      if (state[at] == State::following) break;  // a loop: nothing at its end
      state[at] = State::following;
      chain.push_back(at);
      // An alias gives only a part, so its original is sought under the alias's own brand. A real
      // sheet is tried before an alias of the same name.
      const std::string original = fold(aliases_[at].brand + " " + aliases_[at].equivOf);
      if (byName_.count(original) != 0) {
        found = true;
        break;
      }
      const auto next = aliasByName.find(original);
      if (next == aliasByName.end()) break;
      at = next->second;
    }
    // From the end backwards, so that each original is in byName_ before the alias that needs it.
    // With A an alias of B and B of sheet C, the chain is A, B: B is copied from C, then A from B.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
      SheetTemplate& alias = aliases_[*it];
      state[*it] = State::done;
      const auto original = byName_.find(fold(alias.brand + " " + alias.equivOf));
      resolved[*it] = found && original != byName_.end();
      if (!resolved[*it]) continue;
      // A copy, because add() may move the contents of sheets_ elsewhere. Paper, shape and layouts
      // stay those of the original; an alias without a description keeps the original's too.
      SheetTemplate sheet = sheets_[original->second];
      sheet.part = alias.part;
      sheet.equivOf = alias.equivOf;
      if (!alias.description.empty()) sheet.description = alias.description;
      sheet.file = alias.file;
      sheet.line = alias.line;
      add(std::move(sheet));
    }
  }
  std::unordered_map<std::string, std::size_t> refusedByName;
  for (std::size_t i = 0; i < refused_.size(); ++i)
    refusedByName.emplace(fold(refused_[i].templateName), i);
  for (std::size_t i = 0; i < aliases_.size(); ++i) {
    if (resolved[i]) continue;
    const SheetTemplate& alias = aliases_[i];
    const std::string original = alias.brand + " " + alias.equivOf;
    std::string why = "an alias of " + original + ", which is not there";
    // The reason is handed on, so an alias of a refused CD label says that it is a CD label and
    // not merely that its original is missing.
    if (const auto known = refusedByName.find(fold(original)); known != refusedByName.end())
      why = "an alias of " + original + ", " + refused_[known->second].message;
    // Entered under its own name as well, so that a later alias of this one can give the reason.
    // The index is that of the push_back below.
    refusedByName.emplace(fold(alias.name()), refused_.size());
    refused_.push_back({alias.file, alias.line, alias.name(), why});
  }
  // Emptied so that a later addFile() does not settle or refuse the same aliases again.
  aliases_.clear();
}

void SheetDatabase::addFile(const std::string& path, std::string_view xml) {
  // Aliases are settled at once, so one can only name a sheet of this file or one already in the
  // database.
  readTemplates(path, xml);
  resolveAliases();
}

SheetDatabase SheetDatabase::load(const std::vector<std::string>& dirs) {
  namespace fs = std::filesystem;
  SheetDatabase db;
  for (const std::string& dir : dirs) {
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) continue;
    std::vector<fs::path> files;
    // The error code forms do not throw on a directory that cannot be read; the loop ends, and the
    // files found so far are still used.
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
      const fs::path& p = it->path();
      if (p.extension() == ".xml" || p.extension() == ".template") files.push_back(p);
    }
    // Directories are listed in no fixed order. Sorting makes the same file win each time when two
    // of them name one sheet.
    std::sort(files.begin(), files.end());
    auto read = [&](const fs::path& p, std::string& text) {
      std::string why = readTemplateFile(p, text);
      if (why.empty()) return true;
      db.problems_.push_back({p.string(), 0, {}, std::move(why)});
      return false;
    };
    std::string text;
    // Read before the templates, because a template with an unknown paper id is refused on the
    // spot. The sizes stay known for the directories after this one.
    const fs::path paperFile = fs::path(dir) / "paper-sizes.xml";
    if (fs::exists(paperFile, ec) && read(paperFile, text))
      db.readPaperFile(paperFile.string(), text);
    for (const fs::path& p : files) {
      const std::string name = p.filename().string();
      if (name == "paper-sizes.xml" || name == "categories.xml" || name == "vendors.xml") continue;
      if (read(p, text)) db.readTemplates(p.string(), text);
    }
  }
  // Only after the last directory, so that an alias may name a sheet from another one.
  db.resolveAliases();
  db.addBuiltIns();
  return db;
}

}  // namespace vestrope::labels
