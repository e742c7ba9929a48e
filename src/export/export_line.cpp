/*
 * Builds one export line for a person: it gathers the most recent marriage, the spouse, places and
 * addresses, and sends them column by column to a sink that makes the bytes. buildInto decides
 * between a plain line, a couple line and no line, then calls the column writers in the order of
 * the columns. Being templates, they serve both the built-in MailMergeFormat and a format given by
 * the caller. Which columns appear must depend on the flags and the address layout alone, never on
 * the person, because columns() finds the list by building a blank person's line.
 */
#include "export/export_line.h"

#include <cstring>
#include <utility>

#include "export/value_format.h"

namespace vestrope::exporting {

namespace {

constexpr std::string_view kDivorced = "Divorced";
// Used where there is no place record. It begins with a blank, so place() does not count it.
constexpr std::string_view kBlankPlace = "                      ";

// The stored status is padded with blanks, which must go before the comparison. It is exact
// otherwise, so another spelling or case is not a divorce.
bool isDivorced(std::string_view status) {
  while (!status.empty() && status.back() == ' ') status.remove_suffix(1);
  return status == kDivorced;
}

}  // namespace

ExportFlags fixExportFlags(std::int16_t exportOptions, bool indexOrder, bool useHusbandSurname) {
  // Bits count from 0: an exportOptions of 9 has bits 0 and 3 set and turns on parent IDs and
  // marriage.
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
  // What counts here is the marriage record, not the spouse: a divorced woman, or one whose
  // husband the NAME file does not hold, can still be "Mrs.".
  if (!facts.married) return "Miss";
  if (!facts.keepsOwnSurname && facts.husbandSurname) return "Mrs.";
  return "Ms.";
}

namespace {

// Looked up by the value of Column, so the order must match the enum entry for entry. A name too
// few would still compile and leave the last one empty.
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
    "name_line",
};

// The spouse's columns follow the person's in the same order.
constexpr std::uint8_t kSpouseShift = static_cast<std::uint8_t>(Column::spouseGivenNames) -
                                      static_cast<std::uint8_t>(Column::givenNames);

// The shift is 5, from givenNames at 6 to spouseGivenNames at 11, so birthDate at 7 becomes
// spouseBirthDate at 12. It holds for givenNames to deathPlace; an earlier or later column would
// land on an unrelated one.
constexpr Column personColumn(Column column, bool spouse) {
  return spouse ? static_cast<Column>(static_cast<std::uint8_t>(column) + kSpouseShift) : column;
}

// Relies on address1 to address6 standing together in the enum; `part` runs from 0 to 5.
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
  // The 2 bytes are for the quotes; room() adds the comma's byte itself. It may also move the
  // buffer, so the pointer is good only until the next room() call, and advance() turns it back
  // into an offset.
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
  // The cursor moves by the full buffer size, so formatDateInto must fill every byte, or stale
  // ones would end up in the line.
  advance(at + sizeof(DateBuffer));
}

void MailMergeFormat::emptyText(Column) {
  char* at = room(2);
  at[0] = '"';
  at[1] = '"';
  advance(at + 2);
}

void MailMergeFormat::endLine() {
  // room() is not used here because it would put a comma before the line end.
  if (used_ + 2 > work_.size()) work_.resize(used_ + 2);
  work_[used_] = '\r';
  work_[used_ + 1] = '\n';
  used_ += 2;
}

// The address layout is fixed here, so db.layoutVersion must be set before the builder is made; a
// later change would go unnoticed.
ExportLineBuilder::ExportLineBuilder(db::Database& db, const ExportFlags& flags)
    : db_(db), flags_(flags), layout2_(db::isLayout2(db.layoutVersion)) {}

ExportLineBuilder::ExportLineBuilder(db::Database& db, const ExportFlags& flags, LineFormat& format)
    : ExportLineBuilder(db, flags) {
  // A non-null other_ switches both build() and lineBytes(), so the bytes handed out come from the
  // format that was written to.
  other_ = &format;
}

template <class Sink>
void ExportLineBuilder::workText(Sink& sink, Column column, std::string_view value) {
  sink.text(column, workTextColumn(value));
}

// A place text is counted when it does not begin with a blank.
template <class Sink>
void ExportLineBuilder::place(Sink& sink, Column column, std::string_view value) {
  workText(sink, column, value);
  if (!value.empty() && value[0] != ' ') count(counter::places);
}

template <class Sink>
void ExportLineBuilder::date(Sink& sink, Column column, const db::StoredDate& value) {
  // One recorded part is enough: the year 1950 with a month-and-day word of 0 is still a date.
  if (value.year > 0 || value.monthDay > 0)
    sink.date(column, value);
  else
    sink.emptyText(column);
}

ExportLineBuilder::Outcome ExportLineBuilder::failed(db::FileRole role) {
  faultRole_ = role;
  return Outcome::fault;
}

// The most recent marriage; a reference past the end of the MISC file is
// no marriage at all, and a spouse the NAME file does not hold is no spouse.
bool findMostRecentMarriage(db::Database& db, const db::PersonView& person,
                            MostRecentMarriage& found) {
  if (person.marriageRef > 0) {
    db::ReadResult<db::MarriageView> read = db::readMarriageView(db, person.marriageRef);
    if (!read.ok) return false;
    if (read.present) {
      found.married = true;
      found.marriage = read.record;
      // Worked out at once, because marriageStatus is a view of the bytes just read, while the
      // marriage's numbers are copies.
      found.divorced = isDivorced(found.marriage.marriageStatus);
      // The spouse is the other partner: for person 12 and a marriage of 12 and 40 it is 40. If
      // the person is neither partner, partner1Id is taken.
      found.spouseId = found.marriage.partner1Id == person.personId ? found.marriage.partner2Id
                                                                    : found.marriage.partner1Id;
    }
  }
  // Only the ID is cleared. The marriage itself stays, so the line keeps its marriage date and the
  // couple's address.
  if (found.spouseId > 0 && !db::holdsPerson(db, found.spouseId)) found.spouseId = 0;
  return true;
}

template <class Sink>
void ExportLineBuilder::writeIds(Sink& sink, const db::PersonView& person, std::int16_t spouseId) {
  sink.number(Column::id, person.personId);
  if (!flags_.withParentIds) return;
  sink.number(Column::parent1Id, person.parent1Id);
  sink.number(Column::parent2Id, person.parent2Id);
  // The spouse ID needs both flags, since without parent IDs the function has already returned.
  if (flags_.withMarriage) sink.number(Column::spouseId, spouseId);
}

template <class Sink>
bool ExportLineBuilder::writePersonColumns(Sink& sink, const db::PersonView& person, bool spouse) {
  workText(sink, personColumn(Column::givenNames, spouse), person.givenNames);
  // Without life dates the places are left out too, whatever withPlaces says.
  if (!flags_.withLifeDates) return true;
  std::string_view birthPlace = kBlankPlace;
  std::string_view deathPlace = kBlankPlace;
  db::ReadResult<db::PlaceView> places;
  if (flags_.withPlaces && person.placesRef > 0) {
    places = db::readPlaceView(db_, person.placesRef);
    // The given names are already in the sink, so a fault from here on leaves a partly built line
    // that must not be used.
    if (!places.ok) return false;
    if (places.present) {
      birthPlace = places.record.place1;
      deathPlace = places.record.place2;
    }
  }
  date(sink, personColumn(Column::birthDate, spouse), person.birth);
  if (flags_.withPlaces) place(sink, personColumn(Column::birthPlace, spouse), birthPlace);
  date(sink, personColumn(Column::deathDate, spouse), person.death);
  if (flags_.withPlaces) place(sink, personColumn(Column::deathPlace, spouse), deathPlace);
  return true;
}

// Must follow writePersonColumns flag for flag. If the two differed, lines without a couple would
// have another number of columns, and everything after them would shift.
template <class Sink>
void ExportLineBuilder::writeEmptyPersonColumns(Sink& sink) {
  sink.emptyText(Column::spouseGivenNames);
  if (!flags_.withLifeDates) return;
  sink.emptyText(Column::spouseBirthDate);
  if (flags_.withPlaces) sink.emptyText(Column::spouseBirthPlace);
  sink.emptyText(Column::spouseDeathDate);
  if (flags_.withPlaces) sink.emptyText(Column::spouseDeathPlace);
}

template <class Sink>
bool ExportLineBuilder::writeMarriageColumns(Sink& sink, const MostRecentMarriage& spouse) {
  if (spouse.married) count(counter::marriages);
  // Without a marriage the default date of two zeros makes date() write an empty column.
  date(sink, Column::marriageDate, spouse.married ? spouse.marriage.marriage : db::StoredDate{});
  if (!flags_.withPlaces) return true;
  std::string_view marriagePlace = kBlankPlace;
  db::ReadResult<db::PlaceView> read;
  if (spouse.married && spouse.marriage.marriagePlaceRef > 0) {
    read = db::readPlaceView(db_, spouse.marriage.marriagePlaceRef);
    if (!read.ok) return false;
    if (read.present) marriagePlace = read.record.place1;
  }
  place(sink, Column::marriagePlace, marriagePlace);
  return true;
}

// Of the person's own address and the couple's address of the most recent
// marriage, the later one; the couple's address when the dates are equal.
template <class Sink>
bool ExportLineBuilder::writeAddressColumns(Sink& sink, const db::PersonView& person,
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
  // A missing own address counts as a date of 0 and 0, so a couple's address without a date still
  // wins by the >= below.
  db::StoredDate ownDate = own.present ? own.record.date : db::StoredDate{};
  const db::AddressView* chosen = own.present ? &own.record : nullptr;
  if (couple.present) {
    const db::StoredDate& b = couple.record.date;
    // The year decides first, then month and day as one number: in the same year, an own 1103
    // beats a couple's 512.
    if (b.year > ownDate.year || (b.year == ownDate.year && b.monthDay >= ownDate.monthDay))
      chosen = &couple.record;
  }
  // The layout sets the number of parts, not the address found, so a line without an address has
  // as many columns as one with it.
  const std::size_t parts = layout2_ ? 6 : 5;
  if (chosen == nullptr) {
    sink.emptyText(Column::phone);
    for (std::size_t i = 0; i < parts; ++i) sink.emptyText(addressColumn(i));
    return true;
  }
  count(counter::addresses);
  workText(sink, Column::phone, viewOf(formatPhone(*chosen, layout2_)));
  for (std::size_t i = 0; i < parts; ++i) workText(sink, addressColumn(i), chosen->parts[i]);
  return true;
}

template <class Sink>
ExportLineBuilder::Outcome ExportLineBuilder::buildInto(Sink& sink, const db::PersonView& person) {
  // Cleared before any return, so a folded person leaves all counts at 0. After a fault they may
  // hold part of the line's counts.
  pending_.fill(0);

  MostRecentMarriage spouse;
  if (!findMostRecentMarriage(db_, person, spouse)) return failed(db::FileRole::misc);

  const bool keepsOwn = person.keepsOwnSurname();
  const bool spouseSelected = spouse.spouseId > 0 && db::isSelected(db_, spouse.spouseId);
  // A couple shares a line only when the spouse is selected as well, the run combines couples and
  // the marriage did not end in divorce.
  const bool together = spouseSelected && flags_.combineCouples && !spouse.divorced;
  // The woman's data goes into her husband's line. Nothing has reached the sink yet, so
  // lineBytes() still shows the line before; the caller must look at the outcome first.
  if (person.sex == 'F' && together && !keepsOwn) return Outcome::folded;

  const bool coupleLine = person.sex == 'M' && together;
  const bool husbandsSurname =
      person.sex == 'F' && flags_.husbandSurname && !keepsOwn && spouse.spouseId > 0;
  // The spouse's record, read only for the couple line or the surname.
  db::PersonView partner;
  if (coupleLine || husbandsSurname) {
    // Both conditions need a spouseId above 0, and findMostRecentMarriage has cleared the ID of a
    // spouse the NAME file does not hold, so `present` is not tested.
    db::ReadResult<db::PersonView> read = db::readPersonView(db_, spouse.spouseId);
    if (!read.ok) return failed(db::FileRole::name);
    partner = read.record;
  }
  count(counter::lines);

  sink.beginLine();
  writeIds(sink, person, spouse.spouseId);
  sink.text(Column::title, titleText({.sex = person.sex,
                                      .married = spouse.married,
                                      .keepsOwnSurname = keepsOwn,
                                      .husbandSurname = flags_.husbandSurname,
                                      .coupleLine = coupleLine}));
  // On her own line a woman may carry her husband's surname. A couple line has the man's surname
  // and adds the partner's given names further on.
  workText(sink, Column::surname, husbandsSurname ? partner.surname : person.surname);

  if (!writePersonColumns(sink, person, false)) return failed(db::FileRole::misc);
  // In a combining run the spouse's columns stand in every line, filled on a couple line and empty
  // on the others.
  if (flags_.combineCouples) {
    if (!coupleLine)
      writeEmptyPersonColumns(sink);
    else if (!writePersonColumns(sink, partner, true))
      return failed(db::FileRole::misc);
  }
  if (flags_.withMarriage && !writeMarriageColumns(sink, spouse)) return failed(db::FileRole::misc);
  if (flags_.withAddress &&
      !writeAddressColumns(sink, person,
                           spouse.married ? spouse.marriage.coupleAddressRef : std::int16_t{0}))
    return failed(db::FileRole::address);

  sink.endLine();
  return Outcome::line;
}

ExportLineBuilder::Outcome ExportLineBuilder::build(const db::PersonView& person) {
  // Naming ColumnSink outright lets one instantiation serve any format given by the caller.
  return other_ == nullptr ? buildInto(mailMerge_, person) : buildInto<ColumnSink>(*other_, person);
}

// The line of a person with nothing recorded and no references: it reads
// no file and has every column the flags give.
std::vector<Column> ExportLineBuilder::columns() const {
  ColumnRecorder recorder;
  // buildInto clears the counts and may set the fault role, so a separate builder keeps this one's
  // results as they are.
  ExportLineBuilder blank(db_, flags_);
  // With a blank sex and all references 0, this person can be neither folded nor fail on a read,
  // so the outcome needs no test.
  blank.buildInto<ColumnSink>(recorder, db::PersonView{});
  return recorder.columns;
}

}  // namespace vestrope::exporting
