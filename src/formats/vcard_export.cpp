#include "formats/vcard_export.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "db/file_access.h"
#include "export/export_line.h"
#include "mailing/name_line.h"

namespace vestrope::formats {

namespace {

std::string trimmed(std::string_view text) { return std::string(mailing::trimBlanks(text)); }

bool hasName(const db::PersonView& person) {
  return !trimmed(mailing::mailingText(person.givenNames)).empty() ||
         !trimmed(mailing::mailingText(person.surname)).empty();
}

}  // namespace

namespace {

// Who gets a card, known before the first is written, so that a spouse
// further on can be named: the persons in the run's order, each once,
// with a name, alive by the rule; the others counted.
struct Carded {
  std::vector<std::int16_t> cards;
  // By person ID.
  std::vector<bool> carded;
};

std::optional<platform::Fault> chooseCards(db::Database& db,
                                           const std::vector<std::int16_t>& persons,
                                           const VcardRun& run, Carded& chosen,
                                           VcardCounts& counts) {
  const std::size_t slots = static_cast<std::size_t>(std::max<std::int16_t>(db.personCount, 0)) + 1;
  chosen.carded.assign(slots, false);
  std::vector<bool> seen(slots, false);
  for (std::int16_t id : persons) {
    const auto slot = static_cast<std::size_t>(id);
    if (id <= 0 || slot >= slots || seen[slot] || !db::isSelected(db, id)) continue;
    seen[slot] = true;
    const db::ReadResult<db::PersonView> person = db::readPersonView(db, id);
    if (!person.ok) return exporting::readFault(db, db::FileRole::name);
    // A person the NAME file does not hold has no card.
    if (!person.present) continue;
    if (!hasName(person.record)) {
      ++counts.withoutName;
    } else if (mailing::countsAsDeceased(person.record, run.living)) {
      ++counts.deceased;
    } else {
      chosen.carded[slot] = true;
      chosen.cards.push_back(id);
    }
  }
  return std::nullopt;
}

// The card of a person, from the own line F4 would write and the most
// recent marriage; the fault of the file that could not be read.
std::optional<platform::Fault> cardOf(db::Database& db, std::int16_t id, const Carded& chosen,
                                      mailing::OwnLines& ownLines, vcard::Card& card) {
  const db::ReadResult<db::PersonView> read = db::readPersonView(db, id);
  if (!read.ok) return exporting::readFault(db, db::FileRole::name);
  const db::PersonView& person = read.record;
  const std::optional<mailing::OwnLine> own = ownLines.of(person);
  if (!own) return exporting::readFault(db, ownLines.faultRole());
  exporting::MostRecentMarriage marriage;
  if (!exporting::findMostRecentMarriage(db, person, marriage))
    return exporting::readFault(db, db::FileRole::misc);

  card.uid = vcard::personUid(db.databaseId, id);
  card.formattedName = mailing::nameLine({{}, own->name.givenNames, own->name.surname});
  card.title = trimmed(own->name.title);
  card.givenNames = trimmed(own->name.givenNames);
  card.surname = trimmed(own->name.surname);
  if (own->addressChosen) {
    for (const std::string& part : own->address)
      if (std::string line = trimmed(part); !line.empty()) card.addressLines.push_back(line);
    card.phone = trimmed(own->phone);
  }
  card.birth = person.birth;
  card.sex = person.sex;
  // A divorce leaves no anniversary and no spouse to name.
  if (marriage.married && !marriage.divorced) {
    card.anniversary = marriage.marriage.marriage;
    if (const auto spouse = static_cast<std::size_t>(marriage.spouseId);
        marriage.spouseId > 0 && spouse < chosen.carded.size() && chosen.carded[spouse])
      card.spouseUid = vcard::personUid(db.databaseId, marriage.spouseId);
  }
  return std::nullopt;
}

}  // namespace

VcardResult exportCards(db::Database& db, exporting::ExportOrder order, const VcardRun& run,
                        exporting::LineSink& out) {
  VcardResult result;
  // The persons of the run, in its order: ID order or the INDEX file's.
  std::optional<platform::Fault> indexFault;
  const std::vector<std::int16_t> persons = exporting::runOrder(db, order, indexFault);
  if (indexFault) {
    result.fault = indexFault;
    return result;
  }
  Carded chosen;
  if ((result.fault = chooseCards(db, persons, run, chosen, result.counts))) return result;
  mailing::OwnLines ownLines(db, run.husbandSurname);
  for (std::int16_t id : chosen.cards) {
    vcard::Card card;
    if ((result.fault = cardOf(db, id, chosen, ownLines, card))) return result;
    if (platform::WriteStatus written = out.write(vcard::cardText(card, run.version, run.revision));
        !written) {
      result.fault = exporting::exportFileFault(written);
      return result;
    }
    ++result.counts.cards;
    if (card.addressLines.empty()) ++result.counts.withoutAddress;
  }
  if (platform::WriteStatus finished = out.finish(); !finished)
    result.fault = exporting::exportFileFault(finished);
  return result;
}

namespace {

class VcardFormat final : public PersonFormat {
 public:
  FormatResult write(db::Database& db, const FormatChoices& choices,
                     exporting::LineSink& out) override {
    VcardRun run;
    run.version = choices.vcardVersion;
    run.husbandSurname = choices.flags.husbandSurname;
    run.living = choices.living;
    run.revision = choices.revision;
    const VcardResult cards = exportCards(db, choices.order, run, out);
    const VcardCounts& n = cards.counts;
    FormatResult result;
    result.fault = cards.fault;
    result.counts = {{{n.cards, "cards"},
                      {n.deceased, "deceased left out"},
                      {n.withoutName, "without a name"},
                      {n.withoutAddress, "without an address"}}};
    return result;
  }
};

}  // namespace

std::unique_ptr<PersonFormat> makeVcard(const FormatChoices&) {
  return std::make_unique<VcardFormat>();
}

}  // namespace vestrope::formats
