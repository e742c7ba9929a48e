#pragma once

#include <chrono>
#include <memory>
#include <optional>

#include "db/database.h"
#include "export/export_run.h"
#include "formats/format.h"
#include "formats/vcard.h"
#include "mailing/living.h"
#include "platform/machine/fault.h"

namespace vestrope::formats {

struct VcardRun {
  vcard::Version version = vcard::Version::v4;
  // Option 6, or in index order the INDEX header's bit: a wife's own line
  // has her husband's surname and "Mrs.".
  bool husbandSurname = true;
  mailing::LivingRule living;
  // REV of every card.
  std::chrono::sys_seconds revision{};
};

struct VcardCounts {
  int cards = 0;
  int deceased = 0;
  // Persons with neither given names nor a surname: nobody to make a card of.
  int withoutName = 0;
  // Cards written without ADR.
  int withoutAddress = 0;
};

struct VcardResult {
  VcardCounts counts;
  // As exportPersons reports it: a database file's role, or the export
  // file's; the sink is not finished after one.
  std::optional<platform::Fault> fault;
};

// One card for each person the run selects, in its order (a person the
// INDEX file names twice gets one card, at the first), the living only
// unless the rule says otherwise; the partners of a couple each get their
// own card. The spouse of a marriage not divorced is named (RELATED)
// only when the spouse has a card in the same file.
VcardResult exportCards(db::Database& db, exporting::ExportOrder order, const VcardRun& run,
                        exporting::LineSink& out);

// The table's vCard: exportCards with the run's choices.
std::unique_ptr<PersonFormat> makeVcard(const FormatChoices& choices);

}  // namespace vestrope::formats
