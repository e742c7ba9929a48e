#include "export/export_line.h"

#include <utility>

#include "export/value_format.h"

namespace vestrope {

namespace {

constexpr std::string_view kDivorced = "Divorced";
constexpr std::string_view kBlankPlace = "                      ";
constexpr std::string_view kEmptyText = ",\"\"";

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

std::string_view titleText(const TitleFacts& facts) {
  if (facts.coupleLine) return "Mr. & Mrs.";
  if (facts.sex == 'M') return "Mr.";
  if (facts.sex != 'F') return "";
  if (!facts.married) return "Miss";
  if (!facts.keepsOwnSurname && facts.husbandSurname) return "Mrs.";
  return "Ms.";
}

ExportLineBuilder::ExportLineBuilder(db::Database& db, const ExportFlags& flags)
    : db_(db), flags_(flags), layout2_(db::isLayout2(db.layoutVersion)) {
  line_.reserve(1024);
}

void ExportLineBuilder::number(std::int16_t value) { appendDigits(line_, value); }

void ExportLineBuilder::text(std::string_view value) {
  line_.append(",\"");
  line_.append(value);
  line_.push_back('"');
}

void ExportLineBuilder::workText(std::string_view value) { text(workTextColumn(value)); }

// A place text is counted when it does not begin with a blank.
void ExportLineBuilder::place(std::string_view value) {
  workText(value);
  if (!value.empty() && value[0] != ' ') count(counter::places);
}

void ExportLineBuilder::date(const db::StoredDate& value) {
  if (value.year > 0 || value.monthDay > 0) {
    line_.push_back(',');
    line_.append(viewOf(formatDate(value.year, value.monthDay)));
  } else {
    line_.append(kEmptyText);
  }
}

ExportLineBuilder::Outcome ExportLineBuilder::failed(db::FileRole role) {
  faultRole_ = role;
  line_.clear();
  return Outcome::fault;
}

// The most recent marriage; a reference past the end of the MISC file is
// no marriage at all, and a spouse the NAME file does not hold is no spouse.
bool ExportLineBuilder::findSpouse(const db::PersonRecord& person, Spouse& spouse) {
  if (person.marriageRef > 0) {
    db::ReadResult<db::MarriageRecord> read = db::readMarriage(db_, person.marriageRef);
    if (!read.ok) return false;
    if (read.present) {
      spouse.married = true;
      spouse.marriage = std::move(read.record);
      spouse.divorced = isDivorced(spouse.marriage.marriageStatus);
      spouse.id = spouse.marriage.partner1Id == person.personId ? spouse.marriage.partner2Id
                                                                : spouse.marriage.partner1Id;
    }
  }
  if (spouse.id > 0 && !db::holdsPerson(db_, spouse.id)) spouse.id = 0;
  return true;
}

void ExportLineBuilder::writeIds(const db::PersonRecord& person, std::int16_t spouseId) {
  number(person.personId);
  if (!flags_.withParentIds) return;
  line_.push_back(',');
  number(person.parent1Id);
  line_.push_back(',');
  number(person.parent2Id);
  if (flags_.withMarriage) {
    line_.push_back(',');
    number(spouseId);
  }
}

bool ExportLineBuilder::writePersonColumns(const db::PersonRecord& person) {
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
  if (flags_.withPlaces) place(birthPlace);
  date(person.death);
  if (flags_.withPlaces) place(deathPlace);
  return true;
}

void ExportLineBuilder::writeEmptyPersonColumns() {
  line_.append(kEmptyText);
  if (!flags_.withLifeDates) return;
  line_.append(flags_.withPlaces ? ",\"\",\"\",\"\",\"\"" : ",\"\",\"\"");
}

bool ExportLineBuilder::writeMarriageColumns(const Spouse& spouse) {
  if (spouse.married) count(counter::marriages);
  date(spouse.married ? spouse.marriage.marriage : db::StoredDate{});
  if (!flags_.withPlaces) return true;
  std::string_view marriagePlace = kBlankPlace;
  db::ReadResult<db::PlaceRecord> read;
  if (spouse.married && spouse.marriage.marriagePlaceRef > 0) {
    read = db::readPlace(db_, spouse.marriage.marriagePlaceRef);
    if (!read.ok) return false;
    if (read.present) marriagePlace = read.record.place1;
  }
  place(marriagePlace);
  return true;
}

// Of the person's own address and the couple's address of the most recent
// marriage, the later one; the couple's address when the dates are equal.
bool ExportLineBuilder::writeAddressColumns(const db::PersonRecord& person,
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
  count(counter::addresses);
  workText(viewOf(formatPhone(*chosen, layout2_)));
  const std::size_t parts = layout2_ ? 6 : 5;
  for (std::size_t i = 0; i < parts; ++i) workText(chosen->parts[i]);
  return true;
}

ExportLineBuilder::Outcome ExportLineBuilder::build(const db::PersonRecord& person) {
  line_.clear();
  pending_.fill(0);

  Spouse spouse;
  if (!findSpouse(person, spouse)) return failed(db::FileRole::misc);

  const bool keepsOwn = person.keepsOwnSurname();
  const bool spouseSelected = spouse.id > 0 && db::isSelected(db_, spouse.id);
  const bool together = spouseSelected && flags_.combineCouples && !spouse.divorced;
  if (person.sex == 'F' && together && !keepsOwn) return Outcome::folded;

  const bool coupleLine = person.sex == 'M' && together;
  const bool husbandsSurname =
      person.sex == 'F' && flags_.husbandSurname && !keepsOwn && spouse.id > 0;
  // The spouse's record, read only for the couple line or the surname.
  db::PersonRecord partner;
  if (coupleLine || husbandsSurname) {
    db::ReadResult<db::PersonRecord> read = db::readPerson(db_, spouse.id);
    if (!read.ok) return failed(db::FileRole::name);
    partner = std::move(read.record);
  }
  count(counter::lines);

  writeIds(person, spouse.id);
  text(titleText({.sex = person.sex,
                  .married = spouse.married,
                  .keepsOwnSurname = keepsOwn,
                  .husbandSurname = flags_.husbandSurname,
                  .coupleLine = coupleLine}));
  workText(husbandsSurname ? partner.surname : person.surname);

  if (!writePersonColumns(person)) return failed(db::FileRole::misc);
  if (flags_.combineCouples) {
    if (!coupleLine)
      writeEmptyPersonColumns();
    else if (!writePersonColumns(partner))
      return failed(db::FileRole::misc);
  }
  if (flags_.withMarriage && !writeMarriageColumns(spouse)) return failed(db::FileRole::misc);
  if (flags_.withAddress &&
      !writeAddressColumns(person,
                           spouse.married ? spouse.marriage.coupleAddressRef : std::int16_t{0}))
    return failed(db::FileRole::address);

  line_.append("\r\n");
  return Outcome::line;
}

}  // namespace vestrope
