/*
 * Writes a family tree as GEDCOM text. GedcomFormat::write has buildTree settle who and what is in
 * the tree; writeGedcom then runs through its individuals and families, and a RecordWriter reads
 * their values from the database again and appends their lines to one string, which goes to the
 * sink in pieces. Text values pass through appendLine, which trims, doubles and splits them;
 * pointer and record lines go round it, as their at signs are syntax. A failed read or write ends
 * the run before the sink is finished.
 */
#include "formats/gedcom.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <optional>

#include "export/value_format.h"
#include "formats/dates.h"
#include "mailing/name_line.h"
#include "platform/machine/cp437.h"
#include "platform/os/program_options.h"

namespace vestrope::formats::gedcom {

namespace {

constexpr std::array<std::string_view, 12> kMonths = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                                      "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};

// The decimal digits of a non-negative number at `out`; their count.
std::size_t appendNumber(char* out, int value) {
  return static_cast<std::size_t>(std::to_chars(out, out + 8, value).ptr - out);
}

// A UTF-8 continuation byte has the top bits 10: in the bytes C3 A9 of é the second is one, so no
// cut may fall before it.
bool continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Where a piece of at most `limit` bytes of `value` may end: not inside
// a character, not between the two of a doubled "@", not beside a blank
// (a reader may drop a blank at the end or start of a line). Failing
// that, at any character's end.
std::size_t cutAt(std::string_view value, std::size_t limit) {
  if (value.size() <= limit) return value.size();
  // Doubled signs stand in runs of even length, so a cut is between pairs when an even number of
  // them comes just before it. In a@@b a cut at 2 has one before it and is refused, one at 3 has
  // two and is taken.
  auto whole = [&](std::size_t at) {
    if (continuation(value[at])) return false;
    std::size_t ats = 0;
    while (ats < at && value[at - 1 - ats] == '@') ++ats;
    return ats % 2 == 0;
  };
  // The search for a cut clear of blanks stops at half the limit, so that a long run of blanks
  // cannot shrink the piece to almost nothing.
  for (std::size_t at = limit; at > limit / 2; --at)
    if (whole(at) && value[at] != ' ' && value[at - 1] != ' ') return at;
  for (std::size_t at = limit; at > 0; --at)
    if (whole(at)) return at;
  // Reached when no position passes, as in bytes that are no UTF-8; a cut above zero keeps
  // appendLine's loop moving.
  return limit;
}

// Level, tag and the blank after it, "2 DATE ", at `out` (room for 8
// digits, the blank and the tag); their length.
std::size_t putHead(char* out, int level, std::string_view tag) {
  std::size_t n = 1;
  if (level >= 0 && level <= 9)
    out[0] = static_cast<char>('0' + level);
  else
    n = appendNumber(out, level);
  out[n++] = ' ';
  std::memcpy(out + n, tag.data(), tag.size());
  return n + tag.size();
}

// "@I12@", "@F3@" at `out` (room for 10); its length.
std::size_t putXref(char* out, char kind, int number) {
  out[0] = '@';
  out[1] = kind;
  std::size_t n = 2 + appendNumber(out + 2, number);
  out[n++] = '@';
  return n;
}

std::size_t putLineEnd(char* out) {
  std::memcpy(out, kLineEnd.data(), kLineEnd.size());
  return kLineEnd.size();
}

// A pointer line: the xref's "@" are the syntax, never doubled.
void appendXrefLine(std::string& out, int level, std::string_view tag, char kind, int number) {
  char line[48];
  std::size_t n = putHead(line, level, tag);
  line[n++] = ' ';
  n += putXref(line + n, kind, number);
  n += putLineEnd(line + n);
  out.append(line, n);
}

// "0 @I12@ INDI"
void appendRecordLine(std::string& out, char kind, int number, std::string_view tag) {
  char line[48] = {'0', ' '};
  std::size_t n = 2;
  n += putXref(line + n, kind, number);
  line[n++] = ' ';
  std::memcpy(line + n, tag.data(), tag.size());
  n += tag.size();
  n += putLineEnd(line + n);
  out.append(line, n);
}

// A date as dateValue() writes it, at `out` (room for kDateRoom); its
// length, 0 when nothing is recorded.
constexpr std::size_t kDateRoom = 48;
std::size_t putDate(char* out, const db::StoredDate& date) {
  const int year = date.year;
  // The month and day share one number, month times 100 plus day: 1002 is 2 October, 1000 October
  // without a day.
  const int month = date.monthDay / 100;
  const int day = date.monthDay % 100;
  if (year == 0 && date.monthDay == 0) return 0;
  const bool yearWritable = year >= 100 && year <= 9999;
  // A day without a month, such as 5, gives month 0 and fails; 1300 fails on month 13. The month
  // is tested before daysInMonth is asked about it.
  const bool valid =
      yearWritable && date.monthDay >= 0 &&
      (date.monthDay == 0 || (month >= 1 && month <= 12 && day <= daysInMonth(month, year)));
  std::size_t n = 0;
  auto put = [&](std::string_view text) {
    std::memcpy(out + n, text.data(), text.size());
    n += text.size();
  };
  auto number = [&](int value) {
    n += static_cast<std::size_t>(std::to_chars(out + n, out + kDateRoom, value).ptr - (out + n));
  };
  if (!valid) {
    put("(year ");
    number(year);
    put(", month ");
    number(month);
    put(", day ");
    number(day);
    put(")");
    return n;
  }
  if (day > 0) {
    number(day);
    put(" ");
  }
  if (month > 0) {
    put(kMonths[static_cast<std::size_t>(month - 1)]);
    put(" ");
  }
  number(year);
  return n;
}

void appendDated(std::string& out, int level, const db::StoredDate& date) {
  char when[kDateRoom];
  if (const std::size_t n = putDate(when, date); n > 0) appendLine(out, level, "DATE", {when, n});
}

// An event with its date and place; "Y" alone when it has neither and
// `always`.
void appendEvent(std::string& out, std::string_view tag, const db::StoredDate& date,
                 std::string_view place, bool always = false) {
  char when[kDateRoom];
  const std::size_t length = putDate(when, date);
  // A birth or death with nothing known is left out, as a bare tag would tell nothing; a marriage
  // sets the flag, because the existence of its record is itself news, and Y states that the event
  // took place.
  if (length == 0 && place.empty()) {
    if (always) appendLine(out, 1, tag, "Y");
    return;
  }
  appendLine(out, 1, tag);
  if (length > 0) appendLine(out, 2, "DATE", {when, length});
  if (!place.empty()) appendLine(out, 2, "PLAC", place);
}

// A number of blanks, zeros and punctuation counts as none: 000-0000 fails, 555-0100 passes on its
// first 5.
bool dialable(std::string_view phone) {
  return std::ranges::any_of(phone, [](char c) { return c >= '1' && c <= '9'; });
}

// The records of a tree, their values read from the database as each is
// written, texts as the other formats show them.
class RecordWriter {
 public:
  // Keeps references, so the database and the tree must outlive the writer.
  RecordWriter(db::Database& db, const Tree& tree) : db_(db), tree_(tree) {}

  bool individual(std::string& out, const Individual& person) {
    const db::ReadResult<db::PersonView> read = db::readPersonView(db_, person.id);
    if (!read.ok) return fail(db::FileRole::name);
    const db::PersonView& p = read.record;
    appendRecordLine(out, 'I', person.id, "INDI");
    const std::string_view surname = shown(surname_, p.surname);
    // A private person keeps surname, sex and family links; the given names become Living, and the
    // events and the address are skipped.
    const std::string_view given =
        person.privatized ? std::string_view("Living") : shown(given_, p.givenNames);
    if (!given.empty() || !surname.empty()) {
      name_.assign(given);
      if (!given.empty()) name_ += ' ';
      name_ += '/';
      name_ += surname;
      name_ += '/';
      appendLine(out, 1, "NAME", name_);
      if (!given.empty()) appendLine(out, 2, "GIVN", given);
      if (!surname.empty()) appendLine(out, 2, "SURN", surname);
    }
    appendLine(out, 1, "SEX", p.sex == 'M' ? "M" : p.sex == 'F' ? "F" : "U");
    if (!person.privatized) {
      // Copied out before the next read, so that nothing below leans on the person's view once
      // another record has been fetched.
      const db::StoredDate birth = p.birth;
      const db::StoredDate death = p.death;
      const std::int16_t addressRef = p.addressRef;
      std::string_view birthPlace;
      std::string_view deathPlace;
      // One place record serves both events, place 1 for the birth and place 2 for the death. When
      // it is absent the events keep their dates; buildTree has already noted the broken link.
      if (p.placesRef > 0) {
        const db::ReadResult<db::PlaceView> place = db::readPlaceView(db_, p.placesRef);
        if (!place.ok) return fail(db::FileRole::misc);
        if (place.present) {
          birthPlace = shown(place1_, place.record.place1);
          deathPlace = shown(place2_, place.record.place2);
        }
      }
      appendEvent(out, "BIRT", birth, birthPlace);
      appendEvent(out, "DEAT", death, deathPlace);
      if (!residence(out, addressRef)) return false;
    }
    // The tree holds positions in its vectors, -1 for none; the file needs the families' numbers
    // and the persons' IDs, which the two helpers look up.
    if (person.childOf >= 0) appendXrefLine(out, 1, "FAMC", 'F', familyNumber(person.childOf));
    for (int f : tree_.spousesOf(person)) appendXrefLine(out, 1, "FAMS", 'F', familyNumber(f));
    return true;
  }

  bool family(std::string& out, const Family& family) {
    appendRecordLine(out, 'F', family.number, "FAM");
    if (family.husband >= 0) appendXrefLine(out, 1, "HUSB", 'I', personId(family.husband));
    if (family.wife >= 0) appendXrefLine(out, 1, "WIFE", 'I', personId(family.wife));
    // Without a marriage record the couple are parents and no more, so no MARR line claims a
    // wedding. Private details still leave the partners and children linked.
    if (family.marriageRef > 0 && !family.privateDetails) {
      const db::ReadResult<db::MarriageView> read = db::readMarriageView(db_, family.marriageRef);
      if (!read.ok) return fail(db::FileRole::misc);
      const db::StoredDate date = read.record.marriage;
      const bool divorced = mailing::trimBlanks(read.record.marriageStatus) == "Divorced";
      const std::int16_t addressRef = read.record.coupleAddressRef;
      std::string_view place;
      if (read.record.marriagePlaceRef > 0) {
        const db::ReadResult<db::PlaceView> at =
            db::readPlaceView(db_, read.record.marriagePlaceRef);
        if (!at.ok) return fail(db::FileRole::misc);
        if (at.present) place = shown(place1_, at.record.place1);
      }
      appendEvent(out, "MARR", date, place, true);
      if (divorced) appendLine(out, 1, "DIV", "Y");
      if (!residence(out, addressRef)) return false;
    }
    for (int child : tree_.childrenOf(family)) appendXrefLine(out, 1, "CHIL", 'I', personId(child));
    return true;
  }

  const std::optional<platform::Fault>& fault() const { return fault_; }

 private:
  bool fail(db::FileRole role) {
    fault_ = exporting::readFault(db_, role);
    return false;
  }

  // The stored text as the export shows it, without blanks at its ends:
  // the stored bytes themselves when each is a printable ASCII character
  // (which shows as itself), else their glyphs in `into`.
  static std::string_view shown(std::string& into, std::string_view stored) {
    // The result points into the record or into the buffer given, so it holds until either
    // changes. Values needed side by side must have buffers of their own.
    const std::string_view text = exporting::workTextColumn(stored);
    if (std::ranges::all_of(text, [](char c) { return c >= 0x20 && c < 0x7F; }))
      return mailing::trimBlanks(text);
    into.clear();
    platform::appendShown(into, text);
    return mailing::trimBlanks(into);
  }

  int familyNumber(int at) const { return tree_.families[static_cast<std::size_t>(at)].number; }
  int personId(int at) const { return tree_.individuals[static_cast<std::size_t>(at)].id; }

  // RESI with the address's date, its non-empty parts as ADDR and CONT,
  // and PHON; nothing for an address with neither parts nor a number.
  bool residence(std::string& out, std::int16_t ref) {
    if (ref <= 0) return true;
    const db::ReadResult<db::AddressView> read = db::readAddressView(db_, ref);
    if (!read.ok) return fail(db::FileRole::address);
    if (!read.present) return true;
    const db::AddressView& a = read.record;
    const bool layout2 = db::isLayout2(db_.layoutVersion);
    const exporting::PhoneBuffer phone = exporting::formatPhone(a, layout2);
    const bool withPhone = dialable(exporting::viewOf(phone));
    const std::size_t parts = layout2 ? 6 : 5;
    std::array<std::string_view, 6> lines;
    std::size_t count = 0;
    // Empty parts are closed up: with the second of three empty, the first becomes ADDR and the
    // third the CONT directly below it. The views wait here until the writing loop, hence a buffer
    // for each part.
    for (std::size_t i = 0; i < parts; ++i)
      if (const std::string_view line = shown(parts_[i], a.parts[i]); !line.empty())
        lines[count++] = line;
    if (count == 0 && !withPhone) return true;
    appendLine(out, 1, "RESI");
    appendDated(out, 2, a.date);
    for (std::size_t i = 0; i < count; ++i)
      appendLine(out, i == 0 ? 2 : 3, i == 0 ? "ADDR" : "CONT", lines[i]);
    // The place buffer is free again, since the events that used it were appended before
    // residence() was called.
    if (withPhone) appendLine(out, 2, "PHON", shown(place1_, exporting::viewOf(phone)));
    return true;
  }

  db::Database& db_;
  const Tree& tree_;
  std::optional<platform::Fault> fault_;
  std::string given_, surname_, name_, place1_, place2_;
  std::array<std::string, 6> parts_;
};

}  // namespace

std::string dateValue(const db::StoredDate& date) {
  char when[kDateRoom];
  return std::string(when, putDate(when, date));
}

void appendLine(std::string& out, int level, std::string_view tag, std::string_view value) {
  value = mailing::trimBlanks(value);
  char line[kMaxLine + 16];
  std::size_t n = putHead(line, level, tag);
  if (value.empty()) {
    n += putLineEnd(line + n);
    out.append(line, n);
    return;
  }
  line[n++] = ' ';
  // For 1 NAME and its blank n is 7, which leaves 255 - 7 - 2 = 246 bytes for the value.
  const std::size_t room = kMaxLine - n - kLineEnd.size();
  // Nearly every value: one line as it stands.
  if (value.size() <= room && value.find('@') == std::string_view::npos) {
    std::memcpy(line + n, value.data(), value.size());
    n += value.size();
    n += putLineEnd(line + n);
    out.append(line, n);
    return;
  }
  out.append(line, n);
  std::string text;
  text.reserve(value.size() + 8);
  // The signs are doubled before the cutting, so that the pieces are measured at the length they
  // have in the file.
  for (char c : value) {
    text += c;
    if (c == '@') text += '@';
  }
  const std::string_view conc = " CONC ";
  // Below level 1 the head 2 CONC and its blanks take 7 bytes, again leaving 246; a NAME of 600
  // bytes without blanks or signs goes out as 246, 246 and 108.
  const std::size_t concRoom =
      kMaxLine - std::to_string(level + 1).size() - conc.size() - kLineEnd.size();
  std::string_view rest = text;
  std::size_t cut = cutAt(rest, room);
  while (true) {
    out += rest.substr(0, cut);
    out += kLineEnd;
    rest.remove_prefix(cut);
    if (rest.empty()) return;
    out += std::to_string(level + 1);
    out += conc;
    cut = cutAt(rest, concRoom);
  }
}

std::string headerText(const Header& header) {
  std::string out;
  appendLine(out, 0, "HEAD");
  appendLine(out, 1, "SOUR", "VESTROPE");
  appendLine(out, 2, "VERS", header.version);
  appendLine(out, 2, "NAME", "vestrope");
  appendDated(out, 1, header.date);
  // The pointer must match the number of the SUBM record written below, here 1.
  appendXrefLine(out, 1, "SUBM", 'U', 1);
  appendLine(out, 1, "GEDC");
  appendLine(out, 2, "VERS", "5.5.1");
  appendLine(out, 2, "FORM", "LINEAGE-LINKED");
  appendLine(out, 1, "CHAR", "UTF-8");
  appendRecordLine(out, 'U', 1, "SUBM");
  appendLine(out, 1, "NAME", "vestrope-export");
  return out;
}

std::optional<platform::Fault> writeGedcom(db::Database& db, const Tree& tree, const Header& header,
                                           exporting::LineSink& out) {
  // The text goes out in pieces of about this size.
  constexpr std::size_t kPiece = 1 << 16;
  RecordWriter records(db, tree);
  std::string text = headerText(header);
  // The extra 4096 bytes take the record that crosses the piece's size, so that the string seldom
  // has to grow.
  text.reserve(kPiece + 4096);
  // Called between records, so a piece ends with a whole record; below the size it reports success
  // without writing.
  auto flushIfFull = [&]() {
    if (text.size() < kPiece) return platform::WriteStatus::done();
    platform::WriteStatus written = out.write(text);
    text.clear();
    return written;
  };
  for (const Individual& person : tree.individuals) {
    if (!records.individual(text, person)) return records.fault();
    if (platform::WriteStatus written = flushIfFull(); !written)
      return exporting::exportFileFault(written);
  }
  for (const Family& family : tree.families) {
    if (!records.family(text, family)) return records.fault();
    if (platform::WriteStatus written = flushIfFull(); !written)
      return exporting::exportFileFault(written);
  }
  text += kTrailer;
  platform::WriteStatus written = out.write(text);
  // Finishing is tried when the last write succeeded, so an incomplete file is not closed as a
  // good one.
  if (written) written = out.finish();
  if (!written) return exporting::exportFileFault(written);
  return std::nullopt;
}

}  // namespace vestrope::formats::gedcom

namespace vestrope::formats {

namespace {

class GedcomFormat final : public PersonFormat {
 public:
  FormatResult write(db::Database& db, const FormatChoices& choices,
                     exporting::LineSink& out) override {
    gedcom::TreeOptions options;
    options.rule = choices.living;
    options.living = choices.treeLiving;
    FormatResult result;
    const gedcom::TreeResult built = gedcom::buildTree(db, choices.order, options);
    if ((result.fault = built.fault)) return result;
    const gedcom::Tree& tree = built.tree;
    // Told once the file is written, made before: nothing is allocated after.
    for (const gedcom::Damage& damage : tree.damage)
      result.damage.push_back(gedcom::describe(damage));
    if (!tree.damage.empty())
      result.damageSummary = std::to_string(tree.damage.size()) +
                             " links of a damaged database left out (-v lists them)";
    // The header is dated with the rule's own today, so the file's date and the judgement of who
    // is alive rest on the same day.
    if ((result.fault =
             gedcom::writeGedcom(db, tree, {platform::suiteVersion(), options.rule.today}, out)))
      return result;
    const gedcom::TreeCounts& n = tree.counts;
    result.counts = {
        {{static_cast<int>(tree.individuals.size()), "individuals"},
         {static_cast<int>(tree.families.size()), "families"},
         {n.living, choices.treeLiving == gedcom::Living::excluded ? "living left out"
                                                                   : "living made private"},
         {n.emptyRecords, "empty records left out"}}};
    return result;
  }
};

}  // namespace

std::unique_ptr<PersonFormat> makeGedcom(const FormatChoices&) {
  return std::make_unique<GedcomFormat>();
}

}  // namespace vestrope::formats
