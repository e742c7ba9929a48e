#pragma once

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "cli/database_source.h"
#include "cli/formats.h"
#include "cli/vcard.h"
#include "db/database.h"
#include "export/export_columns.h"
#include "formats/gedcom_tree.h"
#include "platform/os/standard_streams.h"

namespace vestrope::cli {

enum class Format { mailmerge, csv, tsv, json, jsonl, vcard, gedcom };

// The program's start options: address, husband's surname, couples.
inline constexpr std::int16_t kStartOptions = 16 | 32 | 64;

struct ExportRequest {
  // The state file, or else the directory of the database.
  std::optional<std::filesystem::path> statePath;
  std::filesystem::path directory = ".";
  bool savedSelection = false;
  bool indexOrder = false;
  std::int16_t options = kStartOptions;
  Format format = Format::mailmerge;
  bool header = true;
  bool byteOrderMark = false;
  char delimiter = ',';
  DateStyle dates = DateStyle::iso;
  std::string output = "-";
  bool verbose = false;
  // The names of the columns the options give, one a line, in place of
  // the export.
  bool listColumns = false;
  // The LibreOffice CSV filter string for the file the options give, in
  // place of the export.
  bool calcFilter = false;
  // csv, tsv, json, jsonl: the labels' addressees, one line a letter.
  bool mailing = false;
  // vcard: the version; vcard and a mailing: who counts as alive (the
  // labels' rule).
  vcard::Version vcardVersion = vcard::Version::v4;
  bool includeDeceased = false;
  int maxAge = 110;
  // gedcom: what becomes of the living (the same rule, with maxAge).
  formats::gedcom::Living living = formats::gedcom::Living::shown;
};

// What the command line asks for: a request, the help or the version, or
// a usage error with its reason.
struct ExportArguments {
  std::optional<ExportRequest> request;
  bool help = false;
  bool version = false;
  std::string usageError;
};
ExportArguments parseExportArguments(int argc, char** argv);

// The files F4 opens, in its order: NAME, ADDRESS, MISC, the selection
// (the SELECT work file for the saved one), and for index order the INDEX
// file. The first fault stops it; a SELECT work file whose flags cannot
// all be read is a fault here, where F4 goes on with a message.
std::optional<platform::Fault> openDatabase(DatabaseSource& source, bool savedSelection,
                                            bool indexOrder, db::Database& db);

// The words for an output that would land on a file of the suite
// ("db/NAME.DAT: is the database's NAME file; the export is not written
// over it"), `notWritten` closing them; none for any other output. The
// suite's files are the source's database, state and set-up table, any
// suite state, and any file (or a link's target) by a database file's or
// the set-up table's usual name. Every program writing a file asks this
// first, whatever else it was told.
std::optional<std::string> refusedOutput(
    const std::string& output, DatabaseSource& source,
    std::string_view notWritten = "the export is not written over it");

// Null for the MailMerge file, which the run builds with F4's own format.
std::unique_ptr<LineFormat> makeFormat(const ExportRequest& request);

// The filter option LibreOffice's --infilter takes for a csv or tsv file
// of these columns ("CSV:44,34,76,1,1/1/2/2/..."): the separator, the
// double quote, UTF-8, from the first line, and every column but the IDs
// read as text, so that a postcode, a telephone or a date of digits keeps
// its leading zeros.
std::string calcFilterText(char delimiter, std::span<const Column> columns);

// The whole program after its arguments: 0, or 1 with one line on `err`;
// a reader that went away ends it quietly with the status a shell shows
// for SIGPIPE, as it would end a program that does not ignore the signal.
// Memory that cannot be had, wherever the run meets it, is the line
// kNoMemory, and leaves no temporary file.
int runExport(const ExportRequest& request, std::ostream& err);
inline constexpr const char* kNoMemory = "not enough memory";

using platform::kBrokenPipeStatus;

inline constexpr const char* kExportUsage =
    "Usage: vestrope-export [OPTION]... [STATEFILE]\n"
    "Try 'vestrope-export --help' for more information.\n";

}  // namespace vestrope::cli
