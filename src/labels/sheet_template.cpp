#include "labels/sheet_template.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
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
  return out + problem.message;
}

std::optional<double> parseLength(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
    text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
    text.remove_suffix(1);
  double value = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (ec != std::errc() || !std::isfinite(value)) return std::nullopt;
  std::string_view unit(ptr, static_cast<std::size_t>(end - ptr));
  while (!unit.empty() && std::isspace(static_cast<unsigned char>(unit.front())))
    unit.remove_prefix(1);
  double points = 0;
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

const SheetDatabase::PaperEntry* SheetDatabase::paperOf(std::string_view id) const {
  for (const PaperEntry& entry : papers_)
    if (fold(entry.id) == fold(id)) return &entry;
  return nullptr;
}

void SheetDatabase::add(SheetTemplate sheet) {
  if (!byName_.emplace(fold(sheet.name()), sheets_.size()).second) return;
  sheets_.push_back(std::move(sheet));
}

void SheetDatabase::resolveAliases() {
  // An alias may name another alias: each pass resolves those whose
  // original is there, until a pass resolves none.
  for (bool progress = true; progress && !aliases_.empty();) {
    progress = false;
    std::vector<SheetTemplate> pending;
    pending.swap(aliases_);
    for (SheetTemplate& alias : pending) {
      const auto original = byName_.find(fold(alias.brand + " " + alias.equivOf));
      if (original == byName_.end()) {
        aliases_.push_back(std::move(alias));
        continue;
      }
      SheetTemplate sheet = sheets_[original->second];
      sheet.part = alias.part;
      sheet.equivOf = alias.equivOf;
      if (!alias.description.empty()) sheet.description = alias.description;
      sheet.file = alias.file;
      sheet.line = alias.line;
      add(std::move(sheet));
      progress = true;
    }
  }
  for (SheetTemplate& alias : aliases_) {
    const std::string original = alias.brand + " " + alias.equivOf;
    std::string why = "an alias of " + original + ", which is not there";
    for (std::size_t i = 0; i < refused_.size(); ++i)
      if (fold(refused_[i].templateName) == fold(original)) {
        why = "an alias of " + original + ", " + refused_[i].message;
        break;
      }
    refused_.push_back({alias.file, alias.line, alias.name(), why});
  }
  aliases_.clear();
}

void SheetDatabase::addFile(const std::string& path, std::string_view xml) {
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
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
      const fs::path& p = it->path();
      if (p.extension() == ".xml" || p.extension() == ".template") files.push_back(p);
    }
    std::sort(files.begin(), files.end());
    auto read = [&](const fs::path& p, std::string& text) {
      std::ifstream in(p, std::ios::binary);
      std::ostringstream all;
      all << in.rdbuf();
      if (!in.good() && !in.eof()) return false;
      text = all.str();
      return in.is_open() && !in.bad();
    };
    std::string text;
    const fs::path paperFile = fs::path(dir) / "paper-sizes.xml";
    if (fs::exists(paperFile, ec)) {
      if (read(paperFile, text))
        db.readPaperFile(paperFile.string(), text);
      else
        db.problems_.push_back({paperFile.string(), 0, {}, "cannot be read"});
    }
    for (const fs::path& p : files) {
      const std::string name = p.filename().string();
      if (name == "paper-sizes.xml" || name == "categories.xml" || name == "vendors.xml") continue;
      if (!read(p, text)) {
        db.problems_.push_back({p.string(), 0, {}, "cannot be read"});
        continue;
      }
      db.readTemplates(p.string(), text);
    }
  }
  db.resolveAliases();
  db.addBuiltIns();
  return db;
}

}  // namespace vestrope::labels
