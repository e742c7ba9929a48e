/*
 * Writes one vCard for each person of the run who qualifies, in two passes. The first reads the
 * selected persons, counts out those without a name or deceased, and marks the rest by ID. The
 * second builds and writes the cards, using the marks to decide whether a spouse can be referred
 * to. A fault ends the run early with the counts reached so far; the sink is finished only after
 * the last card.
 */
#include "cli/vcard_export.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "db/file_access.h"
#include "export/export_line.h"
#include "mailing/name_line.h"

namespace vestrope::cli {

namespace {

std::string trimmed(std::string_view text) { return std::string(mailing::trimBlanks(text)); }

// One of the two names is enough, and a field of blanks counts as empty.
bool hasName(const db::PersonView& person) {
  return !trimmed(mailing::mailingText(person.givenNames)).empty() ||
         !trimmed(mailing::mailingText(person.surname)).empty();
}

}  // namespace

VcardResult exportCards(db::Database& db, ExportOrder order, const VcardRun& run, LineSink& out) {
  VcardResult result;
  // The persons of the run, in its order: ID order or the INDEX file's.
  std::optional<platform::Fault> indexFault;
  const std::vector<std::int16_t> persons = runOrder(db, order, indexFault);
  if (indexFault) {
    result.fault = indexFault;
    return result;
  }

  // Who gets a card, known before the first is written, so that a spouse
  // further on can be named.
  const std::size_t slots = static_cast<std::size_t>(std::max<std::int16_t>(db.personCount, 0)) + 1;
  // Both tables are indexed by person ID, slot 0 unused: a personCount of 3 gives 4 slots, for IDs
  // 1 to 3.
  std::vector<bool> carded(slots, false);
  std::vector<bool> seen(slots, false);
  std::vector<std::int16_t> cards;
  for (std::int16_t id : persons) {
    const auto slot = static_cast<std::size_t>(id);
    // The range tests must stand before seen[slot], as a negative ID becomes a huge slot in the
    // cast. An ID listed twice yields neither a second card nor a second count.
    if (id <= 0 || slot >= slots || seen[slot] || !db::isSelected(db, id)) continue;
    seen[slot] = true;
    const db::ReadResult<db::PersonView> person = db::readPersonView(db, id);
    if (!person.ok) {
      result.fault = readFault(db, db::FileRole::name);
      return result;
    }
    // A person the NAME file does not hold has no card.
    if (!person.present) continue;
    if (!hasName(person.record)) {
      ++result.counts.withoutName;
    } else if (mailing::countsAsDeceased(person.record, run.living)) {
      ++result.counts.deceased;
    } else {
      carded[slot] = true;
      cards.push_back(id);
    }
  }

  mailing::OwnLines ownLines(db, run.husbandSurname);
  for (std::int16_t id : cards) {
    const db::ReadResult<db::PersonView> read = db::readPersonView(db, id);
    if (!read.ok) {
      result.fault = readFault(db, db::FileRole::name);
      return result;
    }
    const db::PersonView& person = read.record;
    const std::optional<mailing::OwnLine> own = ownLines.of(person);
    if (!own) {
      result.fault = readFault(db, ownLines.faultRole());
      return result;
    }
    MostRecentMarriage marriage;
    // False is treated as a failed MISC read, not as unmarried; marriage.married tells that.
    if (!findMostRecentMarriage(db, person, marriage)) {
      result.fault = readFault(db, db::FileRole::misc);
      return result;
    }

    vcard::Card card;
    card.uid = vcard::personUid(db.databaseId, id);
    card.formattedName = mailing::nameLine({{}, own->name.givenNames, own->name.surname});
    card.title = trimmed(own->name.title);
    card.givenNames = trimmed(own->name.givenNames);
    card.surname = trimmed(own->name.surname);
    if (own->addressChosen) {
      // Blank parts are dropped and the others close up: "12 Elm St", "", "Dover" gives two lines.
      for (const std::string& part : own->address)
        if (std::string line = trimmed(part); !line.empty()) card.addressLines.push_back(line);
      card.phone = trimmed(own->phone);
    }
    card.birth = person.birth;
    card.sex = person.sex;
    // A divorce leaves no anniversary and no spouse to name.
    if (marriage.married && !marriage.divorced) {
      // The date is kept even when the spouse has no card. The UID needs a mark from the first
      // pass, so that it does not refer to a person left out of this run.
      card.anniversary = marriage.marriage.marriage;
      if (const auto spouse = static_cast<std::size_t>(marriage.spouseId);
          marriage.spouseId > 0 && spouse < slots && carded[spouse])
        card.spouseUid = vcard::personUid(db.databaseId, marriage.spouseId);
    }

    if (!out.write(vcard::cardText(card, run.version, run.revision))) {
      result.fault = platform::Fault{
          platform::FaultKind::writeError, kExportFileRole, {}, out.lastErrno(), {}};
      return result;
    }
    // Counted only once the sink has accepted the card. A chosen address whose parts are all blank
    // also counts as withoutAddress.
    ++result.counts.cards;
    if (card.addressLines.empty()) ++result.counts.withoutAddress;
  }
  if (!out.finish())
    result.fault =
        platform::Fault{platform::FaultKind::writeError, kExportFileRole, {}, out.lastErrno(), {}};
  return result;
}

}  // namespace vestrope::cli
