// Finding the sheet a user names, or the names near a mistyped one.

#include <algorithm>
#include <cctype>
#include <string>
#include <utility>
#include <vector>

#include "labels/sheet_names.h"
#include "labels/sheet_template.h"

namespace vestrope::labels {

namespace {

// The edits between two names, a swap of two neighbours counting as
// one: the names a mistyped one is near.
std::size_t distance(std::string_view a, std::string_view b) {
  std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
  for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i)
    for (std::size_t j = 1; j <= b.size(); ++j) {
      d[i][j] = std::min(
          {d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  return d[a.size()][b.size()];
}

// A name as people type it: letters and digits only, lower case
// ("Avery-L7160", "AveryL7160" and "avery l7160" are one).
std::string loose(std::string_view name) {
  std::string out;
  for (char c : name)
    if (std::isalnum(static_cast<unsigned char>(c)))
      out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// The makers' other names for a brand of the database, loosely written:
// a sheet named with one is looked for under each brand after it.
struct BrandName {
  const char* said;
  const char* brands[2];
};
constexpr BrandName kBrandNames[] = {
    {"averyzweckform", {"zweckform", "avery"}},
    {"averydennison", {"avery", nullptr}},
    {"herma", {"herma", nullptr}},
};

}  // namespace

// Loosely: the brand and part joined or hyphenated, or the part alone;
// then a maker's other names for a brand.
const SheetTemplate* SheetDatabase::findLoosely(std::string_view name,
                                                std::vector<const SheetTemplate*>& parts) const {
  const std::string wanted = loose(name);
  if (wanted.empty()) return nullptr;
  for (const SheetTemplate& sheet : sheets_) {
    if (loose(sheet.brand) + loose(sheet.part) == wanted) return &sheet;
    if (loose(sheet.part) == wanted) parts.push_back(&sheet);
  }
  if (!parts.empty()) return nullptr;
  for (const BrandName& b : kBrandNames) {
    const std::string said = b.said;
    if (wanted.size() <= said.size() || wanted.compare(0, said.size(), said) != 0) continue;
    const std::string part = wanted.substr(said.size());
    for (const char* brand : b.brands)
      for (const SheetTemplate& sheet : sheets_)
        if (brand != nullptr && loose(sheet.brand) == brand && loose(sheet.part) == part)
          return &sheet;
  }
  return nullptr;
}

SheetLookup SheetDatabase::find(std::string_view name) const {
  SheetLookup result;
  const std::string wanted = fold(name);
  if (wanted.empty()) return result;
  std::vector<const SheetTemplate*> byPart;
  for (const SheetTemplate& sheet : sheets_) {
    if (fold(sheet.name()) == wanted) {
      result.kind = SheetLookup::Kind::Found;
      result.sheet = &sheet;
      return result;
    }
    if (fold(sheet.part) == wanted) byPart.push_back(&sheet);
  }
  if (byPart.empty()) {
    if (const SheetTemplate* sheet = findLoosely(name, byPart)) {
      result.kind = SheetLookup::Kind::Found;
      result.sheet = sheet;
      return result;
    }
  }
  if (byPart.size() == 1) {
    result.kind = SheetLookup::Kind::Found;
    result.sheet = byPart.front();
    return result;
  }
  if (byPart.size() > 1) {
    result.kind = SheetLookup::Kind::Ambiguous;
    for (const SheetTemplate* sheet : byPart) result.candidates.push_back(sheet->name());
    return result;
  }
  for (const TemplateProblem& problem : refused_) {
    const std::string refusedName = fold(problem.templateName);
    const std::string part = refusedName.substr(refusedName.find(' ') + 1);
    if (refusedName == wanted || part == wanted) {
      result.kind = SheetLookup::Kind::Broken;
      result.problem = problem;
      return result;
    }
  }
  for (const auto& [part, problem] : brokenParts_) {
    const std::string folded = fold(part);
    if (folded == wanted ||
        (wanted.size() > folded.size() && wanted.substr(wanted.size() - folded.size()) == folded &&
         wanted[wanted.size() - folded.size() - 1] == ' ')) {
      result.kind = SheetLookup::Kind::Broken;
      result.problem = problem;
      return result;
    }
  }

  // Near matches: the part alone when the name begins with a brand.
  std::string part = wanted;
  for (const SheetTemplate& sheet : sheets_) {
    const std::string brand = fold(sheet.brand) + " ";
    if (wanted.size() > brand.size() && wanted.compare(0, brand.size(), brand) == 0) {
      part = wanted.substr(brand.size());
      break;
    }
  }
  std::vector<std::pair<std::size_t, const SheetTemplate*>> near;
  for (const SheetTemplate& sheet : sheets_) {
    const std::string theirs = fold(sheet.part);
    std::size_t d = distance(part, theirs);
    if (part.size() >= 3 && theirs.find(part) != std::string::npos) d = std::min<std::size_t>(d, 1);
    const std::size_t allowed = part.size() <= 3 ? 1 : 2;
    if (d <= allowed) near.push_back({d, &sheet});
  }
  std::stable_sort(near.begin(), near.end(), [](const auto& a, const auto& b) {
    if (a.first != b.first) return a.first < b.first;
    return naturalLess(a.second->name(), b.second->name());
  });
  for (std::size_t i = 0; i < near.size() && i < 10; ++i)
    result.candidates.push_back(near[i].second->name());
  return result;
}

const SheetTemplate& SheetDatabase::defaultFor(const paper::PaperSize& localePaper) const {
  const bool letter = localePaper.name == "Letter";
  SheetLookup found = find(letter ? "Avery 5160" : "Avery L7160");
  if (found.sheet != nullptr) return *found.sheet;
  // The built-in ones are always there unless the database was made
  // without them (builtIn() and load() both add them).
  static const SheetDatabase fallback = builtIn();
  return *fallback.find(letter ? "Avery 5160" : "Avery L7160").sheet;
}

}  // namespace vestrope::labels
