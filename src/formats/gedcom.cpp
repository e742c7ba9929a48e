#include "formats/gedcom.h"

#include <array>

#include "mailing/name_line.h"

namespace vestrope::formats::gedcom {

namespace {

constexpr std::array<std::string_view, 12> kMonths = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                                      "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};

int daysIn(int month, int year) {
  if (month == 2) return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0) ? 29 : 28;
  return month == 4 || month == 6 || month == 9 || month == 11 ? 30 : 31;
}

bool continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Where a piece of at most `limit` bytes of `value` may end: not inside
// a character, not between the two of a doubled "@", not beside a blank
// (a reader may drop a blank at the end or start of a line). Failing
// that, at any character's end.
std::size_t cutAt(std::string_view value, std::size_t limit) {
  if (value.size() <= limit) return value.size();
  auto whole = [&](std::size_t at) {
    if (continuation(value[at])) return false;
    std::size_t ats = 0;
    while (ats < at && value[at - 1 - ats] == '@') ++ats;
    return ats % 2 == 0;
  };
  for (std::size_t at = limit; at > limit / 2; --at)
    if (whole(at) && value[at] != ' ' && value[at - 1] != ' ') return at;
  for (std::size_t at = limit; at > 0; --at)
    if (whole(at)) return at;
  return limit;
}

// A pointer line: the xref's "@" are the syntax, never doubled.
void appendXrefLine(std::string& out, int level, std::string_view tag, char kind, int number) {
  out += std::to_string(level);
  out += ' ';
  out += tag;
  out += " @";
  out += kind;
  out += std::to_string(number);
  out += '@';
  out += kLineEnd;
}

void appendDated(std::string& out, int level, const db::StoredDate& date) {
  if (std::string value = dateValue(date); !value.empty()) appendLine(out, level, "DATE", value);
}

void appendResidence(std::string& out, int level, const Residence& r) {
  appendLine(out, level, "RESI");
  appendDated(out, level + 1, r.date);
  for (std::size_t i = 0; i < r.lines.size(); ++i)
    appendLine(out, i == 0 ? level + 1 : level + 2, i == 0 ? "ADDR" : "CONT", r.lines[i]);
  if (!r.phone.empty()) appendLine(out, level + 1, "PHON", r.phone);
}

// An event with its date and place, "Y" when it has neither.
void appendEvent(std::string& out, std::string_view tag, const db::StoredDate& date,
                 std::string_view place) {
  const std::string when = dateValue(date);
  if (when.empty() && place.empty()) return;
  appendLine(out, 1, tag);
  if (!when.empty()) appendLine(out, 2, "DATE", when);
  if (!place.empty()) appendLine(out, 2, "PLAC", place);
}

}  // namespace

std::string dateValue(const db::StoredDate& date) {
  const int year = date.year;
  const int month = date.monthDay / 100;
  const int day = date.monthDay % 100;
  if (year == 0 && date.monthDay == 0) return {};
  const bool yearWritable = year >= 100 && year <= 9999;
  const bool valid = yearWritable && date.monthDay >= 0 &&
                     (date.monthDay == 0 ||
                      (month >= 1 && month <= 12 && day <= daysIn(month, year)));
  if (!valid)
    return "(year " + std::to_string(year) + ", month " + std::to_string(month) + ", day " +
           std::to_string(day) + ")";
  std::string out;
  if (day > 0) out += std::to_string(day) + " ";
  if (month > 0) out += std::string(kMonths[static_cast<std::size_t>(month - 1)]) + " ";
  out += std::to_string(year);
  return out;
}

void appendLine(std::string& out, int level, std::string_view tag, std::string_view value) {
  value = mailing::trimBlanks(value);
  std::string text;
  text.reserve(value.size());
  for (char c : value) {
    text += c;
    if (c == '@') text += '@';
  }
  std::string_view rest = text;
  std::string prefix = std::to_string(level) + " " + std::string(tag);
  const std::string conc = std::to_string(level + 1) + " CONC";
  while (true) {
    out += prefix;
    if (rest.empty()) {
      out += kLineEnd;
      return;
    }
    out += ' ';
    const std::size_t cut = cutAt(rest, kMaxLine - prefix.size() - 1 - kLineEnd.size());
    out += rest.substr(0, cut);
    out += kLineEnd;
    rest.remove_prefix(cut);
    if (rest.empty()) return;
    prefix = conc;
  }
}

std::string headerText(const Header& header) {
  std::string out;
  appendLine(out, 0, "HEAD");
  appendLine(out, 1, "SOUR", "VESTROPE");
  appendLine(out, 2, "VERS", header.version);
  appendLine(out, 2, "NAME", "vestrope");
  appendDated(out, 1, header.date);
  appendXrefLine(out, 1, "SUBM", 'U', 1);
  appendLine(out, 1, "GEDC");
  appendLine(out, 2, "VERS", "5.5.1");
  appendLine(out, 2, "FORM", "LINEAGE-LINKED");
  appendLine(out, 1, "CHAR", "UTF-8");
  out += "0 @U1@ SUBM";
  out += kLineEnd;
  appendLine(out, 1, "NAME", "vestrope-export");
  return out;
}

void appendIndividual(std::string& out, const Tree& tree, const Individual& person) {
  out += "0 @I";
  out += std::to_string(person.id);
  out += "@ INDI";
  out += kLineEnd;
  if (!person.givenNames.empty() || !person.surname.empty()) {
    std::string name = person.givenNames;
    if (!name.empty()) name += ' ';
    name += '/';
    name += person.surname;
    name += '/';
    appendLine(out, 1, "NAME", name);
    if (!person.givenNames.empty()) appendLine(out, 2, "GIVN", person.givenNames);
    if (!person.surname.empty()) appendLine(out, 2, "SURN", person.surname);
  }
  appendLine(out, 1, "SEX", std::string_view(&person.sex, 1));
  if (!person.privatized) {
    appendEvent(out, "BIRT", person.birth, person.birthPlace);
    appendEvent(out, "DEAT", person.death, person.deathPlace);
    if (person.residence) appendResidence(out, 1, *person.residence);
  }
  if (person.childOf >= 0)
    appendXrefLine(out, 1, "FAMC", 'F',
                   tree.families[static_cast<std::size_t>(person.childOf)].number);
  for (int f : person.spouseOf)
    appendXrefLine(out, 1, "FAMS", 'F', tree.families[static_cast<std::size_t>(f)].number);
}

void appendFamily(std::string& out, const Tree& tree, const Family& family) {
  out += "0 @F";
  out += std::to_string(family.number);
  out += "@ FAM";
  out += kLineEnd;
  auto id = [&tree](int at) { return tree.individuals[static_cast<std::size_t>(at)].id; };
  if (family.husband >= 0) appendXrefLine(out, 1, "HUSB", 'I', id(family.husband));
  if (family.wife >= 0) appendXrefLine(out, 1, "WIFE", 'I', id(family.wife));
  if (family.fromMarriage && !family.privateDetails) {
    if (dateValue(family.date).empty() && family.place.empty())
      appendLine(out, 1, "MARR", "Y");
    else
      appendEvent(out, "MARR", family.date, family.place);
    if (family.divorced) appendLine(out, 1, "DIV", "Y");
    if (family.residence) appendResidence(out, 1, *family.residence);
  }
  for (int child : family.children) appendXrefLine(out, 1, "CHIL", 'I', id(child));
}

bool writeGedcom(const Tree& tree, const Header& header, LineSink& out) {
  // The text goes out in pieces of about this size.
  constexpr std::size_t kPiece = 1 << 16;
  std::string text = headerText(header);
  auto flushIfFull = [&]() {
    if (text.size() < kPiece) return true;
    const bool ok = out.write(text);
    text.clear();
    return ok;
  };
  for (const Individual& person : tree.individuals) {
    appendIndividual(text, tree, person);
    if (!flushIfFull()) return false;
  }
  for (const Family& family : tree.families) {
    appendFamily(text, tree, family);
    if (!flushIfFull()) return false;
  }
  text += kTrailer;
  return out.write(text) && out.finish();
}

}  // namespace vestrope::formats::gedcom
