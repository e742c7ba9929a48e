#pragma once

#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "labels/sheet_layout.h"
#include "mailing/label_rules.h"
#include "paper/pdf_document.h"
#include "platform/os/standard_streams.h"
#include "tool/options.h"

// vestrope-labels: address labels and envelopes as PDF, straight from the
// database, written to a file or sent to a print queue.
namespace vestrope::labelcommand {

struct LabelsRequest {
  // The database, as vestrope-export takes it.
  std::optional<std::filesystem::path> statePath;
  std::filesystem::path directory = ".";
  bool savedSelection = false;
  bool indexOrder = false;

  // Who gets a label and what it says; the living rule's today is set
  // when the run starts.
  mailing::LabelRules rules;
  std::optional<std::string> lineTemplate;

  std::string font{paper::kDefaultFont};
  paper::VerticalAlign align = paper::VerticalAlign::Centre;

  // Empty: the sheet of the locale's paper.
  std::string sheet;
  bool listSheets = false;
  std::string listWord;
  // "DL", "C5", ...: one envelope a page in place of a sheet.
  std::string envelope;
  std::string fromFile;

  int start = 1;
  labels::Adjustment adjustment;
  bool outline = false;
  bool testSheet = false;

  // "-" is standard output; empty with print set.
  std::string output;
  bool print = false;
  // Empty: the default destination.
  std::string queue;
  bool verbose = false;
};

// vestrope-labels' options, help and checks.
const tool::OptionTable<LabelsRequest>& labelsOptions();

// What the command line asks for: a request, the help or the version, or
// a usage error with its reason.
using LabelsArguments = tool::Parsed<LabelsRequest>;
LabelsArguments parseLabelsArguments(int argc, const char* const* argv);

// The sender's lines of a --from file: UTF-8 text of at most six lines
// of 100 characters; none, and the reason, otherwise.
std::optional<std::vector<std::string>> readSenderLines(const std::filesystem::path& path,
                                                        std::string& reason);

// The whole program after its arguments. `out` takes --list-sheets; the
// PDF goes to the request's output. 0 done, 1 a failure, 2 bad input
// (one line on `err` each), 141 the reader of standard output went away.
// Memory that cannot be had is the line tool::kNoMemory, the old output
// kept and no temporary file left.
int runLabels(const LabelsRequest& request, std::ostream& out, std::ostream& err);

using platform::kBrokenPipeStatus;

}  // namespace vestrope::labelcommand
