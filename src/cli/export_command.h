#pragma once

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

#include "formats/dates.h"
#include "formats/gedcom_tree.h"
#include "formats/vcard.h"
#include "platform/os/standard_streams.h"
#include "tool/options.h"
#include "tool/program.h"

namespace vestrope::cli {

// The program's start options: address, husband's surname, couples.
inline constexpr std::int16_t kStartOptions = 16 | 32 | 64;

struct ExportRequest {
  // The state file, or else the directory of the database.
  std::optional<std::filesystem::path> statePath;
  std::filesystem::path directory = ".";
  bool savedSelection = false;
  bool indexOrder = false;
  std::int16_t options = kStartOptions;
  // A word of the formats' table.
  std::string_view format = "mailmerge";
  bool header = true;
  bool byteOrderMark = false;
  char delimiter = ',';
  formats::DateStyle dates = formats::DateStyle::iso;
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
  formats::vcard::Version vcardVersion = formats::vcard::Version::v4;
  bool includeDeceased = false;
  int maxAge = tool::shared::kDefaultMaxAge;
  // gedcom: what becomes of the living (the same rule, with maxAge).
  formats::gedcom::Living living = formats::gedcom::Living::shown;
};

// vestrope-export's options, help and checks.
const tool::OptionTable<ExportRequest>& exportOptions();

// What the command line asks for: a request, the help or the version, or
// a usage error with its reason.
using ExportArguments = tool::Parsed<ExportRequest>;
ExportArguments parseExportArguments(int argc, const char* const* argv);

// The whole program after its arguments: 0, or 1 with one line on `err`;
// a reader that went away ends it quietly with the status a shell shows
// for SIGPIPE, as it would end a program that does not ignore the signal.
// Memory that cannot be had, wherever the run meets it, is the line
// kNoMemory, and leaves no temporary file.
int runExport(const ExportRequest& request, std::ostream& err);
using tool::kNoMemory;

using platform::kBrokenPipeStatus;

}  // namespace vestrope::cli
