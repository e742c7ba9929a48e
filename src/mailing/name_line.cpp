/*
 * Runs one person through the export line builder and turns the columns it hands out into name,
 * phone and address parts in UTF-8. OwnLines::of drives it: the builder writes into the one
 * CapturedLine that OwnLines owns, and ownLineOf then copies the wanted columns out. The capture
 * is reused for the next person, so its values must be copied before the builder runs again.
 */
#include "mailing/name_line.h"

#include "export/value_format.h"
#include "platform/machine/cp437.h"

namespace vestrope::mailing {

std::string_view trimBlanks(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// The cut is made on the stored bytes, before the conversion to UTF-8. CapturedLine::shown has no
// such step, since its bytes come from the builder already cut.
std::string mailingText(std::string_view stored) {
  std::string out;
  platform::appendShown(out, exporting::workTextColumn(stored));
  return out;
}

std::string nameLine(const NameParts& name) {
  std::string line;
  for (const std::string* part : {&name.title, &name.givenNames, &name.surname}) {
    // A value may begin with a blank; between the parts of a line it
    // would only make a double one.
    std::string_view text = *part;
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    if (text.empty()) continue;
    // With no title, the line is still empty when "Ann" comes, so no blank goes before it; "Brown"
    // then gets one.
    if (!line.empty()) line += ' ';
    line += text;
  }
  return line;
}

// Resets every column, so one not written for this line reads as empty or 0, not as the previous
// line's value.
void CapturedLine::beginLine() {
  for (std::string& t : texts_) t.clear();
  numbers_.fill(0);
}

void CapturedLine::number(exporting::Column column, std::int16_t value) {
  numbers_[index(column)] = value;
}

void CapturedLine::text(exporting::Column column, std::string_view value) {
  texts_[index(column)].assign(value);
}

void CapturedLine::date(exporting::Column column, const db::StoredDate& value) {
  texts_[index(column)].assign(
      exporting::viewOf(exporting::formatDate(value.year, value.monthDay)));
}

void CapturedLine::emptyText(exporting::Column column) { texts_[index(column)].clear(); }

std::string CapturedLine::shown(exporting::Column column) const {
  std::string out;
  platform::appendShown(out, bytes(column));
  return out;
}

exporting::ExportFlags mailingFlags(bool husbandSurname, bool combineCouples) {
  exporting::ExportFlags flags;
  // Parent IDs with the marriage give the spouse's ID column.
  flags.withParentIds = true;
  flags.withMarriage = true;
  flags.withAddress = true;
  flags.husbandSurname = husbandSurname;
  flags.combineCouples = combineCouples;
  return flags;
}

OwnLine ownLineOf(const CapturedLine& captured, bool addressChosen) {
  OwnLine own;
  own.id = captured.numberOf(exporting::Column::id);
  own.spouseId = captured.numberOf(exporting::Column::spouseId);
  own.name.title = captured.shown(exporting::Column::title);
  own.name.givenNames = captured.shown(exporting::Column::givenNames);
  own.name.surname = captured.shown(exporting::Column::surname);
  own.addressChosen = addressChosen;
  if (addressChosen) {
    own.phone = captured.shown(exporting::Column::phone);
    // Counts up from address1, so the six address columns must stay consecutive in the enum: i = 5
    // reads address6.
    for (std::size_t i = 0; i < own.address.size(); ++i)
      own.address[i] = captured.shown(static_cast<exporting::Column>(
          static_cast<std::size_t>(exporting::Column::address1) + i));
  }
  return own;
}

// The builder writes into this object's captured_, which is declared first and so outlives it.
OwnLines::OwnLines(db::Database& db, bool husbandSurname)
    : builder_(db, mailingFlags(husbandSurname, false), captured_) {}

std::optional<OwnLine> OwnLines::of(const db::PersonView& person) {
  if (builder_.build(person) != exporting::ExportLineBuilder::Outcome::line) return std::nullopt;
  return ownLineOf(captured_, builder_.lineCounts()[exporting::counter::addresses] > 0);
}

}  // namespace vestrope::mailing
