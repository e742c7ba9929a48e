/*
 * Turns a format's word into the function that writes a whole run, and the outcome of that run
 * into counts, listing and fault for the caller. Line formats pass through writeLines to
 * writeLineFormat, which hands the run to exportPersons or, for a mailing, to exportMailing;
 * person formats write themselves. The columns and the lines branch on the same choices.mailing,
 * and must keep doing so to agree.
 */
#include <algorithm>

#include "formats/csv.h"
#include "formats/format.h"
#include "formats/gedcom.h"
#include "formats/json.h"
#include "formats/mailing_export.h"
#include "formats/mailmerge.h"
#include "formats/vcard_export.h"
#include "mailing/label_rules.h"

namespace vestrope::formats {

namespace {

// The makers are template arguments, so an entry holds a plain function pointer and the table can
// be constexpr.
constexpr Format kFormats[] = {
    {"mailmerge", writeMailMerge},
    {"csv", writeLines<makeCsv>},
    {"tsv", writeLines<makeTsv>},
    {"json", writeLines<makeJson>},
    {"jsonl", writeLines<makeJsonLines>},
    {"vcard", writePersons<makeVcard>, false},
    {"gedcom", writePersons<makeGedcom>, false},
};

}  // namespace

std::span<const Format> formatTable() { return kFormats; }

const Format* findFormat(std::string_view word) {
  // The comparison is exact, case included: CSV in capitals finds nothing and gives null.
  const auto* found = std::ranges::find(kFormats, word, &Format::word);
  return found != std::end(kFormats) ? found : nullptr;
}

FormatResult linesWritten(const exporting::ExportResult& result) {
  FormatResult written;
  written.fault = result.fault;
  const exporting::ExportCounts& n = result.counts;
  // Four of the six places are filled; the empty words of the fifth end the list.
  written.counts = {{{n[exporting::counter::lines], "lines"},
                     {n[exporting::counter::places], "places"},
                     {n[exporting::counter::marriages], "marriages"},
                     {n[exporting::counter::addresses], "addresses"}}};
  return written;
}

std::vector<exporting::Column> formatColumns(db::Database& db, const FormatChoices& choices) {
  return choices.mailing ? mailingColumns(db, choices.flags)
                         : exporting::ExportLineBuilder(db, choices.flags).columns();
}

FormatResult writeLineFormat(db::Database& db, const FormatChoices& choices,
                             exporting::LineFormat& format, exporting::LineSink& out) {
  if (!choices.mailing) {
    exporting::ExportObserver quiet;
    return linesWritten(
        exporting::exportPersons(db, choices.flags, choices.order, format, out, quiet));
  }
  MailingRun run;
  run.flags = choices.flags;
  run.living = choices.living;
  const MailingResult letters = exportMailing(db, choices.order, run, format, out);
  FormatResult written;
  written.fault = letters.fault;
  // A faulted mailing returns without counts or listing, whereas linesWritten fills in the counts
  // beside a fault.
  if (letters.fault) return written;
  const mailing::LabelCounts& n = letters.counts;
  written.counts = {{{n.labels, "lines"},
                     {n.deceased, "deceased"},
                     {n.withoutAddress, "without an address"},
                     {n.couplesCombined, "couples combined"}}};
  for (const mailing::Listed& l : letters.listed)
    written.listing.push_back("  " + std::string(mailing::listingWords(l.why)) + ": " +
                              std::to_string(l.id) + " " + l.name);
  return written;
}

}  // namespace vestrope::formats
