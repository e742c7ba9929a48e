#include "export/export_line.h"

#include <cstring>
#include <utility>

#include "export/value_format.h"

namespace vestrope {

namespace {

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

std::string_view titleText(const TitleFacts& facts) {
  if (facts.coupleLine) return "Mr. & Mrs.";
  if (facts.sex == 'M') return "Mr.";
  if (facts.sex != 'F') return "";
  if (!facts.married) return "Miss";
  if (!facts.keepsOwnSurname && facts.husbandSurname) return "Mrs.";
  return "Ms.";
}

namespace {

constexpr std::string_view kColumnNames[kColumnCount] = {
    "id",
    "parent1_id",
    "parent2_id",
    "spouse_id",
    "title",
    "surname",
    "given_names",
    "birth_date",
    "birth_place",
    "death_date",
    "death_place",
    "spouse_given_names",
    "spouse_birth_date",
    "spouse_birth_place",
    "spouse_death_date",
    "spouse_death_place",
    "marriage_date",
    "marriage_place",
    "phone",
    "address1",
    "address2",
    "address3",
    "address4",
    "address5",
    "address6",
};

// The spouse's columns follow the person's in the same order.
constexpr std::uint8_t kSpouseShift = static_cast<std::uint8_t>(Column::spouseGivenNames) -
                                      static_cast<std::uint8_t>(Column::givenNames);

constexpr Column personColumn(Column column, bool spouse) {
  return spouse ? static_cast<Column>(static_cast<std::uint8_t>(column) + kSpouseShift) : column;
}

constexpr Column addressColumn(std::size_t part) {
  return static_cast<Column>(static_cast<std::size_t>(Column::address1) + part);
}

// Takes the columns of a line as they come, nothing else.
class ColumnRecorder final : public ColumnSink {
 public:
  std::vector<Column> columns;
  void beginLine() override { columns.clear(); }
  void number(Column column, std::int16_t) override { columns.push_back(column); }
  void text(Column column, std::string_view) override { columns.push_back(column); }
  void date(Column column, const db::StoredDate&) override { columns.push_back(column); }
  void emptyText(Column column) override { columns.push_back(column); }
  void endLine() override {}
};

}  // namespace

std::string_view columnName(Column column) {
  return kColumnNames[static_cast<std::size_t>(column)];
}

void MailMergeFormat::number(Column, std::int16_t value) {
  advance(putNumberDigits(room(5), value));
}

void MailMergeFormat::text(Column, std::string_view value) {
  char* at = room(value.size() + 2);
  *at++ = '"';
  std::memcpy(at, value.data(), value.size());
  at += value.size();
  *at++ = '"';
  advance(at);
}

void MailMergeFormat::date(Column, const db::StoredDate& value) {
  char* at = room(sizeof(DateBuffer));
  formatDateInto(at, value.year, value.monthDay);
  advance(at + sizeof(DateBuffer));
}

void MailMergeFormat::emptyText(Column) {
  char* at = room(2);
  at[0] = '"';
  at[1] = '"';
  advance(at + 2);
}

void MailMergeFormat::endLine() {
  if (used_ + 2 > work_.size()) work_.resize(used_ + 2);
  work_[used_] = '\r';
  work_[used_ + 1] = '\n';
  used_ += 2;
}

ExportLineBuilder::ExportLineBuilder(db::Database& db, const ExportFlags& flags)
    : ExportLineBuilder(db, flags, mailMerge_) {}

ExportLineBuilder::ExportLineBuilder(db::Database& db, const ExportFlags& flags, LineFormat& format)
    : db_(db),
      flags_(flags),
      layout2_(db::isLayout2(db.layoutVersion)),
      sink_(format),
      format_(format),
      mailMergeSink_(dynamic_cast<MailMergeFormat*>(&format)) {}

ExportLineBuilder::ExportLineBuilder(db::Database& db, const ExportFlags& flags, ColumnSink& sink)
    : db_(db),
      flags_(flags),
      layout2_(db::isLayout2(db.layoutVersion)),
      sink_(sink),
      format_(mailMerge_) {}

// The line of a person with nothing recorded and no references: it reads
// no file and has every column the flags give.
std::vector<Column> ExportLineBuilder::columns() const {
  ColumnRecorder recorder;
  ExportLineBuilder blank(db_, flags_, recorder);
  blank.build(db::PersonView{});
  return recorder.columns;
}

void ExportLineBuilder::workText(Column column, std::string_view value) {
  putText(column, workTextColumn(value));
}

// A place text is counted when it does not begin with a blank.
void ExportLineBuilder::place(Column column, std::string_view value) {
  workText(column, value);
  if (!value.empty() && value[0] != ' ') count(counter::places);
}

void ExportLineBuilder::date(Column column, const db::StoredDate& value) {
  if (value.year > 0 || value.monthDay > 0)
    putDate(column, value);
  else
    putEmptyText(column);
}

ExportLineBuilder::Outcome ExportLineBuilder::failed(db::FileRole role) {
  faultRole_ = role;
  return Outcome::fault;
}

bool findMostRecentMarriage(db::Database& db, const db::PersonView& person,
                            MostRecentMarriage& found) {
  if (person.marriageRef > 0) {
    db::ReadResult<db::MarriageView> read = db::readMarriageView(db, person.marriageRef);
    if (!read.ok) return false;
    if (read.present) {
      found.married = true;
      found.marriage = read.record;
      found.divorced = isDivorced(found.marriage.marriageStatus);
      found.spouseId = found.marriage.partner1Id == person.personId ? found.marriage.partner2Id
                                                                    : found.marriage.partner1Id;
    }
  }
  if (found.spouseId > 0 && !db::holdsPerson(db, found.spouseId)) found.spouseId = 0;
  return true;
}

void ExportLineBuilder::writeIds(const db::PersonView& person, std::int16_t spouseId) {
  putNumber(Column::id, person.personId);
  if (!flags_.withParentIds) return;
  putNumber(Column::parent1Id, person.parent1Id);
  putNumber(Column::parent2Id, person.parent2Id);
  if (flags_.withMarriage) putNumber(Column::spouseId, spouseId);
}

bool ExportLineBuilder::writePersonColumns(const db::PersonView& person, bool spouse) {
  workText(personColumn(Column::givenNames, spouse), person.givenNames);
  if (!flags_.withLifeDates) return true;
  std::string_view birthPlace = kBlankPlace;
  std::string_view deathPlace = kBlankPlace;
  db::ReadResult<db::PlaceView> places;
  if (flags_.withPlaces && person.placesRef > 0) {
    places = db::readPlaceView(db_, person.placesRef);
    if (!places.ok) return false;
    if (places.present) {
      birthPlace = places.record.place1;
      deathPlace = places.record.place2;
    }
  }
  date(personColumn(Column::birthDate, spouse), person.birth);
  if (flags_.withPlaces) place(personColumn(Column::birthPlace, spouse), birthPlace);
  date(personColumn(Column::deathDate, spouse), person.death);
  if (flags_.withPlaces) place(personColumn(Column::deathPlace, spouse), deathPlace);
  return true;
}

void ExportLineBuilder::writeEmptyPersonColumns() {
  putEmptyText(Column::spouseGivenNames);
  if (!flags_.withLifeDates) return;
  putEmptyText(Column::spouseBirthDate);
  if (flags_.withPlaces) putEmptyText(Column::spouseBirthPlace);
  putEmptyText(Column::spouseDeathDate);
  if (flags_.withPlaces) putEmptyText(Column::spouseDeathPlace);
}

bool ExportLineBuilder::writeMarriageColumns(const MostRecentMarriage& spouse) {
  if (spouse.married) count(counter::marriages);
  date(Column::marriageDate, spouse.married ? spouse.marriage.marriage : db::StoredDate{});
  if (!flags_.withPlaces) return true;
  std::string_view marriagePlace = kBlankPlace;
  db::ReadResult<db::PlaceView> read;
  if (spouse.married && spouse.marriage.marriagePlaceRef > 0) {
    read = db::readPlaceView(db_, spouse.marriage.marriagePlaceRef);
    if (!read.ok) return false;
    if (read.present) marriagePlace = read.record.place1;
  }
  place(Column::marriagePlace, marriagePlace);
  return true;
}

// Of the person's own address and the couple's address of the most recent
// marriage, the later one; the couple's address when the dates are equal.
bool ExportLineBuilder::writeAddressColumns(const db::PersonView& person,
                                            std::int16_t coupleAddressRef) {
  db::ReadResult<db::AddressView> own;
  if (person.addressRef > 0) {
    own = db::readAddressView(db_, person.addressRef);
    if (!own.ok) return false;
  }
  db::ReadResult<db::AddressView> couple;
  if (coupleAddressRef > 0) {
    couple = db::readAddressView(db_, coupleAddressRef);
    if (!couple.ok) return false;
  }
  db::StoredDate ownDate = own.present ? own.record.date : db::StoredDate{};
  const db::AddressView* chosen = own.present ? &own.record : nullptr;
  if (couple.present) {
    const db::StoredDate& b = couple.record.date;
    if (b.year > ownDate.year || (b.year == ownDate.year && b.monthDay >= ownDate.monthDay))
      chosen = &couple.record;
  }
  const std::size_t parts = layout2_ ? 6 : 5;
  if (chosen == nullptr) {
    putEmptyText(Column::phone);
    for (std::size_t i = 0; i < parts; ++i) putEmptyText(addressColumn(i));
    return true;
  }
  count(counter::addresses);
  workText(Column::phone, viewOf(formatPhone(*chosen, layout2_)));
  for (std::size_t i = 0; i < parts; ++i) workText(addressColumn(i), chosen->parts[i]);
  return true;
}

ExportLineBuilder::Outcome ExportLineBuilder::build(const db::PersonRecord& person) {
  return build(db::viewOf(person));
}

ExportLineBuilder::Outcome ExportLineBuilder::build(const db::PersonView& person) {
  pending_.fill(0);

  MostRecentMarriage spouse;
  if (!findMostRecentMarriage(db_, person, spouse)) return failed(db::FileRole::misc);

  const bool keepsOwn = person.keepsOwnSurname();
  const bool spouseSelected = spouse.spouseId > 0 && db::isSelected(db_, spouse.spouseId);
  const bool together = spouseSelected && flags_.combineCouples && !spouse.divorced;
  if (person.sex == 'F' && together && !keepsOwn) return Outcome::folded;

  const bool coupleLine = person.sex == 'M' && together;
  const bool husbandsSurname =
      person.sex == 'F' && flags_.husbandSurname && !keepsOwn && spouse.spouseId > 0;
  // The spouse's record, read only for the couple line or the surname.
  db::PersonView partner;
  if (coupleLine || husbandsSurname) {
    db::ReadResult<db::PersonView> read = db::readPersonView(db_, spouse.spouseId);
    if (!read.ok) return failed(db::FileRole::name);
    partner = read.record;
  }
  count(counter::lines);

  putBeginLine();
  writeIds(person, spouse.spouseId);
  putText(Column::title, titleText({.sex = person.sex,
                                    .married = spouse.married,
                                    .keepsOwnSurname = keepsOwn,
                                    .husbandSurname = flags_.husbandSurname,
                                    .coupleLine = coupleLine}));
  workText(Column::surname, husbandsSurname ? partner.surname : person.surname);

  if (!writePersonColumns(person, false)) return failed(db::FileRole::misc);
  if (flags_.combineCouples) {
    if (!coupleLine)
      writeEmptyPersonColumns();
    else if (!writePersonColumns(partner, true))
      return failed(db::FileRole::misc);
  }
  if (flags_.withMarriage && !writeMarriageColumns(spouse)) return failed(db::FileRole::misc);
  if (flags_.withAddress &&
      !writeAddressColumns(person,
                           spouse.married ? spouse.marriage.coupleAddressRef : std::int16_t{0}))
    return failed(db::FileRole::address);

  putEndLine();
  return Outcome::line;
}

}  // namespace vestrope
