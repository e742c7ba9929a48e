#pragma once

// The export's formats and the two kinds of them: a line format
// (LineFormat, the export core's) writes the run's lines, one for each
// person or couple (or, for a mailing, one for each letter), in its own
// dress; a person format (PersonFormat) writes what it makes of the
// persons themselves, as a card each or a family tree. Each format is a
// file of this folder and one line of the table.

#include <array>
#include <chrono>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "db/database.h"
#include "export/export_line.h"
#include "export/export_run.h"
#include "formats/dates.h"
#include "formats/gedcom_tree.h"
#include "formats/vcard.h"
#include "mailing/living.h"
#include "platform/machine/fault.h"

namespace vestrope::formats {

// What a run asks of the formats; each takes what is its own.
struct FormatChoices {
  exporting::ExportFlags flags;
  exporting::ExportOrder order = exporting::ExportOrder::byId;
  // The line formats.
  DateStyle dates = DateStyle::iso;
  bool header = true;
  bool byteOrderMark = false;
  char delimiter = ',';
  // The labels' addressees, one line a letter, with name_line last.
  bool mailing = false;
  // A mailing and the person formats: who counts as alive; the time of
  // the export.
  mailing::LivingRule living;
  std::chrono::sys_seconds revision{};
  vcard::Version vcardVersion = vcard::Version::v4;
  // The family tree: what becomes of the living.
  gedcom::Living treeLiving = gedcom::Living::shown;
};

// A count -v tells after the persons selected: 12 "lines".
struct Count {
  int number = 0;
  std::string_view words;
};

struct FormatResult {
  // The counts, up to the first without words; kept without a text of
  // their own, so that nothing is allocated once the file is written.
  std::array<Count, 6> counts{};
  // What -v tells before the counts, a line each after the program's
  // name: the links of a damaged database a family tree left out.
  // Without -v, `damageSummary` stands in their place (when not empty).
  std::vector<std::string> damage;
  std::string damageSummary;
  // What -v lists after the counts, each line as it is: who a mailing
  // left out or combined.
  std::vector<std::string> listing;
  // As exportPersons reports it: a database file's role, or the export
  // file's; the sink is not finished after one.
  std::optional<platform::Fault> fault;
};

// A format of persons rather than lines.
class PersonFormat {
 public:
  virtual ~PersonFormat() = default;
  // The whole file of the run's persons into `out`, finished.
  virtual FormatResult write(db::Database& db, const FormatChoices& choices,
                             exporting::LineSink& out) = 0;
};

// One line of the table.
struct Format {
  std::string_view word;  // as --format names it
  // The whole file of the run into `out`, finished.
  FormatResult (*write)(db::Database& db, const FormatChoices& choices, exporting::LineSink& out);
  // Whether it writes columns: --list-columns and --dates are for it.
  bool columns = true;
};

// The formats, the first the default.
std::span<const Format> formatTable();
const Format* findFormat(std::string_view word);

// The line a line format's run ends in, and its counts in -v's words.
FormatResult linesWritten(const exporting::ExportResult& result);

// The columns of a line format's file: F4's for the flags, and for a
// mailing name_line after them.
std::vector<exporting::Column> formatColumns(db::Database& db, const FormatChoices& choices);

// The run's lines in `format`: F4's lines, or a mailing's letters.
FormatResult writeLineFormat(db::Database& db, const FormatChoices& choices,
                             exporting::LineFormat& format, exporting::LineSink& out);

// A table line's writer of a line format or a person format.
template <std::unique_ptr<exporting::LineFormat> (*make)(const FormatChoices&)>
FormatResult writeLines(db::Database& db, const FormatChoices& choices, exporting::LineSink& out) {
  const std::unique_ptr<exporting::LineFormat> format = make(choices);
  return writeLineFormat(db, choices, *format, out);
}
template <std::unique_ptr<PersonFormat> (*make)(const FormatChoices&)>
FormatResult writePersons(db::Database& db, const FormatChoices& choices,
                          exporting::LineSink& out) {
  return make(choices)->write(db, choices, out);
}

}  // namespace vestrope::formats
