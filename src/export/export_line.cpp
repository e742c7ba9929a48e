#include "export/export_line.h"

#include <algorithm>

#include "export/value_format.h"
#include "ui/colours.h"
#include "ui/screen_means.h"

namespace vestrope {

namespace {

constexpr std::int16_t kCounterLimit = 32767;
constexpr int kCounterRow = 14;
constexpr int kCounterColumn = 43;
constexpr std::string_view kDivorced = "Divorced";
constexpr std::string_view kBlankPlace = "                      ";

bool isDivorced(std::string_view status) {
  while (!status.empty() && status.back() == ' ') status.remove_suffix(1);
  return status == kDivorced;
}

}  // namespace

ExportFlags fixExportFlags(std::int16_t exportOptions, bool indexOrder, bool useHusbandSurname) {
  auto on = [exportOptions](int bit) { return (exportOptions & (1 << bit)) != 0; };
  ExportFlags f;
  f.withParentIds = on(0);
  f.withLifeDates = on(1);
  f.withPlaces = on(2);
  f.withMarriage = on(3);
  f.withAddress = on(4);
  f.husbandSurname = indexOrder ? useHusbandSurname : on(5);
  f.combineCouples = on(6);
  return f;
}

void bumpCounter(Context& ctx, int k, int amount) {
  std::int16_t& counter = ctx.exportCounters[static_cast<std::size_t>(k)];
  counter = static_cast<std::int16_t>(std::min<int>(counter + amount, kCounterLimit));
  paintCounter(ctx, k);
}

void setCounter(Context& ctx, int k, std::int16_t value) {
  std::int16_t& counter = ctx.exportCounters[static_cast<std::size_t>(k)];
  if (counter == value) return;
  counter = value;
  if (value > 0) {
    paintCounter(ctx, k);
  } else {
    // As before its first count.
    setRole(ctx, roleNormal);
    writeAt(ctx, kCounterRow + k, kCounterColumn, "     ");
  }
}

void paintCounter(Context& ctx, int k) {
  const std::int16_t counter = ctx.exportCounters[static_cast<std::size_t>(k)];
  char field[5];
  int value = counter < 0 ? 0 : counter;
  for (int i = 4; i >= 0; --i) {
    field[i] = value > 0 || i == 4 ? static_cast<char>('0' + value % 10) : ' ';
    value /= 10;
  }
  setRole(ctx, roleCounter);
  writeAt(ctx, kCounterRow + k, kCounterColumn, std::string_view(field, sizeof field));
}

ExportLineWriter::ExportLineWriter(Context& ctx, db::Database& db, const ExportFlags& flags)
    : ctx_(ctx), db_(db), flags_(flags), layout2_(db::isLayout2(db.layoutVersion)) {
  line_.reserve(1024);
}

void ExportLineWriter::number(std::int16_t value) {
  char digits[8];
  int magnitude = value < 0 ? -static_cast<int>(value) : value;
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude > 0);
  while (n > 0) line_.push_back(digits[--n]);
}

void ExportLineWriter::text(std::string_view value) {
  line_.append(",\"");
  line_.append(value);
  line_.push_back('"');
}

void ExportLineWriter::workText(std::string_view value) { text(workTextColumn(value)); }

void ExportLineWriter::date(const db::StoredDate& value) {
  if (value.year > 0 || value.monthDay > 0) {
    line_.push_back(',');
    line_.append(viewOf(formatDate(value.year, value.monthDay)));
  } else {
    line_.append(",\"\"");
  }
}

ExportLineWriter::Outcome ExportLineWriter::failed(ExportFault fault) {
  fault_ = fault;
  line_.clear();
  return Outcome::fault;
}

bool ExportLineWriter::writePersonColumns(const db::PersonRecord& person) {
  workText(person.givenNames);
  if (!flags_.withLifeDates) return true;
  std::string_view birthPlace = kBlankPlace;
  std::string_view deathPlace = kBlankPlace;
  db::ReadResult<db::PlaceRecord> places;
  if (flags_.withPlaces && person.placesRef > 0) {
    places = db::readPlace(db_, person.placesRef);
    if (!places.ok) return false;
    if (places.present) {
      birthPlace = places.record.place1;
      deathPlace = places.record.place2;
    }
  }
  date(person.birth);
  if (flags_.withPlaces) {
    workText(birthPlace);
    if (!birthPlace.empty() && birthPlace[0] != ' ') count(3);
  }
  date(person.death);
  if (flags_.withPlaces) {
    workText(deathPlace);
    if (!deathPlace.empty() && deathPlace[0] != ' ') count(3);
  }
  return true;
}

void ExportLineWriter::writeEmptyPersonColumns() {
  line_.append(",\"\"");
  if (!flags_.withLifeDates) return;
  line_.append(flags_.withPlaces ? ",\"\",\"\",\"\",\"\"" : ",\"\",\"\"");
}

// Of the person's own address and the couple's address of the most recent
// marriage, the later one; the couple's address when the dates are equal.
bool ExportLineWriter::writeAddressColumns(const db::PersonRecord& person,
                                           std::int16_t coupleAddressRef) {
  db::ReadResult<db::AddressRecord> own;
  if (person.addressRef > 0) {
    own = db::readAddress(db_, person.addressRef);
    if (!own.ok) return false;
  }
  db::ReadResult<db::AddressRecord> couple;
  if (coupleAddressRef > 0) {
    couple = db::readAddress(db_, coupleAddressRef);
    if (!couple.ok) return false;
  }
  db::StoredDate ownDate = own.present ? own.record.date : db::StoredDate{};
  const db::AddressRecord* chosen = own.present ? &own.record : nullptr;
  if (couple.present) {
    const db::StoredDate& b = couple.record.date;
    if (b.year > ownDate.year || (b.year == ownDate.year && b.monthDay >= ownDate.monthDay))
      chosen = &couple.record;
  }
  if (chosen == nullptr) {
    line_.append(layout2_ ? ",\"\",\"\",\"\",\"\",\"\",\"\",\"\""
                          : ",\"\",\"\",\"\",\"\",\"\",\"\"");
    return true;
  }
  count(5);
  workText(viewOf(formatPhone(*chosen, layout2_)));
  for (int i = 0; i < (layout2_ ? 6 : 5); ++i) workText(chosen->parts[static_cast<std::size_t>(i)]);
  return true;
}

ExportLineWriter::Outcome ExportLineWriter::buildExportLine(const db::PersonRecord& person) {
  line_.clear();
  pending_.fill(0);
  fault_ = ExportFault::none;

  // The most recent marriage; a reference past the end of the MISC file
  // is no marriage at all.
  bool married = false;
  std::int16_t spouseId = 0;
  bool divorced = false;
  db::MarriageRecord marriage;
  if (person.marriageRef > 0) {
    db::ReadResult<db::MarriageRecord> read = db::readMarriage(db_, person.marriageRef);
    if (!read.ok) return failed(ExportFault::miscFile);
    if (read.present) {
      married = true;
      marriage = std::move(read.record);
      divorced = isDivorced(marriage.marriageStatus);
      spouseId = marriage.partner1Id == person.personId ? marriage.partner2Id : marriage.partner1Id;
    }
  }

  // A spouse the NAME file does not hold is no spouse.
  if (spouseId > 0 && !db::holdsPerson(db_, spouseId)) spouseId = 0;

  const bool keepsOwn = person.keepsOwnSurname();
  const bool spouseSelected = spouseId > 0 && db::isSelected(db_, spouseId);
  if (person.sex == 'F' && spouseSelected && flags_.combineCouples && !keepsOwn && !divorced)
    return Outcome::folded;

  const bool coupleLine = person.sex == 'M' && spouseSelected && flags_.combineCouples && !divorced;
  const bool husbandsSurname =
      person.sex == 'F' && flags_.husbandSurname && !keepsOwn && spouseId > 0;
  // The spouse's record, read only for the couple line or the surname.
  db::PersonRecord spouse;
  if (coupleLine || husbandsSurname) {
    db::ReadResult<db::PersonRecord> read = db::readPerson(db_, spouseId);
    if (!read.ok) return failed(ExportFault::nameFile);
    spouse = std::move(read.record);
  }
  count(0);

  std::string_view title;
  if (coupleLine)
    title = "Mr. & Mrs.";
  else if (person.sex == 'M')
    title = "Mr.";
  else if (person.sex != 'F')
    title = "";
  else if (!married)
    title = "Miss";
  else if (!keepsOwn && flags_.husbandSurname)
    title = "Mrs.";
  else
    title = "Ms.";

  number(person.personId);
  if (flags_.withParentIds) {
    line_.push_back(',');
    number(person.parent1Id);
    line_.push_back(',');
    number(person.parent2Id);
    if (flags_.withMarriage) {
      line_.push_back(',');
      number(spouseId);
    }
  }
  text(title);

  if (husbandsSurname)
    workText(spouse.surname);
  else
    workText(person.surname);

  if (!writePersonColumns(person)) return failed(ExportFault::miscFile);
  if (flags_.combineCouples) {
    if (coupleLine) {
      if (!writePersonColumns(spouse)) return failed(ExportFault::miscFile);
    } else {
      writeEmptyPersonColumns();
    }
  }

  if (flags_.withMarriage) {
    if (married) count(4);
    date(married ? marriage.marriage : db::StoredDate{});
    if (flags_.withPlaces) {
      std::string_view place = kBlankPlace;
      db::ReadResult<db::PlaceRecord> read;
      if (married && marriage.marriagePlaceRef > 0) {
        read = db::readPlace(db_, marriage.marriagePlaceRef);
        if (!read.ok) return failed(ExportFault::miscFile);
        if (read.present) place = read.record.place1;
      }
      workText(place);
      if (!place.empty() && place[0] != ' ') count(3);
    }
  }

  if (flags_.withAddress &&
      !writeAddressColumns(person, married ? marriage.coupleAddressRef : std::int16_t{0}))
    return failed(ExportFault::addressFile);

  line_.append("\r\n");
  return Outcome::line;
}

void ExportLineWriter::countLine() {
  for (std::size_t k = 0; k < pending_.size(); ++k)
    if (pending_[k] > 0) bumpCounter(ctx_, static_cast<int>(k), pending_[k]);
  pending_.fill(0);
}

ExportFault ExportLineWriter::writeExportLine(const db::PersonRecord& person,
                                              platform::TextWriter& out) {
  Outcome outcome = buildExportLine(person);
  if (outcome == Outcome::fault) return fault_;
  if (outcome == Outcome::line) {
    if (!out.write(line_)) return ExportFault::exportFile;
    countLine();
  }
  return ExportFault::none;
}

}  // namespace vestrope
