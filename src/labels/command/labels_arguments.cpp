// vestrope-labels' command line: its options read into a request, and
// the combinations that cannot be run refused before anything is opened.

#include <charconv>
#include <optional>
#include <string_view>
#include <system_error>

#include "labels/command/labels_command.h"
#include "labels/sheet_layout.h"
#include "labels/sheet_names.h"
#include "mailing/label_rules.h"
#include "paper/font.h"
#include "platform/os/command_line.h"

namespace vestrope::labelcommand {

namespace {

enum OptionId {
  kDatabase,
  kSelection,
  kOrder,
  kNoCouples,
  kOwnSurnames,
  kIncludeDeceased,
  kMaxAge,
  kNames,
  kTemplate,
  kFont,
  kAlign,
  kSheet,
  kListSheets,
  kEnvelope,
  kFrom,
  kStart,
  kOffset,
  kScale,
  kOutline,
  kTestSheet,
  kOutput,
  kPrint,
  kVerbose,
  kHelp,
  kVersion,
};

constexpr platform::OptionSpec kOptionSpecs[] = {
    {"database", 'd', true, kDatabase},
    {"selection", 's', true, kSelection},
    {"order", 'r', true, kOrder},
    {"no-couples", 0, false, kNoCouples},
    {"own-surnames", 0, false, kOwnSurnames},
    {"include-deceased", 0, false, kIncludeDeceased},
    {"max-age", 0, true, kMaxAge},
    {"names", 0, true, kNames},
    {"template", 0, true, kTemplate},
    {"font", 0, true, kFont},
    {"align", 0, true, kAlign},
    {"sheet", 0, true, kSheet},
    {"list-sheets", 0, false, kListSheets},
    {"envelope", 0, true, kEnvelope},
    {"from", 0, true, kFrom},
    {"start", 0, true, kStart},
    {"offset", 0, true, kOffset},
    {"scale", 0, true, kScale},
    {"outline", 0, false, kOutline},
    {"test-sheet", 0, false, kTestSheet},
    {"output", 'o', true, kOutput},
    {"print", 0, false, kPrint, true},
    {"verbose", 'v', false, kVerbose},
    {"help", 'h', false, kHelp},
    {"version", 'V', false, kVersion},
};

std::optional<int> wholeNumber(std::string_view text) {
  int value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<double> decimalNumber(std::string_view text) {
  double value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

LabelsArguments parseLabelsArguments(int argc, const char* const* argv) {
  LabelsArguments result;
  LabelsRequest request;
  bool haveDirectory = false;
  bool haveOutput = false;
  auto fail = [&result](std::string reason) {
    result.usageError = std::move(reason);
    return result;
  };
  const platform::CommandLine line = platform::readCommandLine(kOptionSpecs, argc, argv);
  for (const platform::GivenOption& option : line.options) {
    const std::string& arg = option.value;
    switch (static_cast<OptionId>(option.id)) {
      case kDatabase:
        request.directory = arg;
        haveDirectory = true;
        break;
      case kSelection:
        if (arg != "all" && arg != "saved")
          return fail("--selection takes all or saved, not '" + arg + "'");
        request.savedSelection = arg == "saved";
        break;
      case kOrder:
        if (arg != "id" && arg != "index")
          return fail("--order takes id or index, not '" + arg + "'");
        request.indexOrder = arg == "index";
        break;
      case kNoCouples:
        request.rules.combineCouples = false;
        break;
      case kOwnSurnames:
        request.rules.husbandSurname = false;
        break;
      case kIncludeDeceased:
        request.rules.living.includeDeceased = true;
        break;
      case kMaxAge: {
        const std::optional<int> age = wholeNumber(arg);
        if (!age || *age < 0 || *age > 1000)
          return fail("--max-age takes a number of years from 0 to 1000, not '" + arg + "'");
        request.rules.living.maxAge = *age;
        break;
      }
      case kNames:
        if (arg != "husband" && arg != "both")
          return fail("--names takes husband or both, not '" + arg + "'");
        request.rules.names =
            arg == "both" ? mailing::CoupleNames::both : mailing::CoupleNames::husband;
        break;
      case kTemplate: {
        std::string error;
        if (!mailing::LabelTemplate::parse(arg, error)) return fail("--template: " + error);
        // Blanks and line breaks (\n) alone would print blank labels.
        std::string visible = arg;
        for (std::size_t at; (at = visible.find("\\n")) != std::string::npos;)
          visible.replace(at, 2, " ");
        if (visible.find_first_not_of(" \t") == std::string::npos)
          return fail("--template: gives no line to print");
        request.lineTemplate = arg;
        break;
      }
      case kFont:
        if (!paper::parseFont(arg))
          return fail("--font takes a font name and perhaps a size (\"DejaVu Sans 10\"), not '" +
                      arg + "'");
        request.font = arg;
        break;
      case kAlign:
        if (arg == "top")
          request.align = paper::VerticalAlign::Top;
        else if (arg == "centre" || arg == "center")
          request.align = paper::VerticalAlign::Centre;
        else
          return fail("--align takes centre or top, not '" + arg + "'");
        break;
      case kSheet:
        if (labels::fold(arg).empty()) return fail("--sheet takes the name of a sheet (\"L7160\")");
        request.sheet = arg;
        break;
      case kListSheets:
        request.listSheets = true;
        break;
      case kEnvelope:
        if (!labels::envelopeLayout(arg))
          return fail("--envelope takes DL, C6, C5, C4 or 10, not '" + arg + "'");
        request.envelope = arg;
        break;
      case kFrom:
        request.fromFile = arg;
        break;
      case kStart: {
        const std::optional<int> start = wholeNumber(arg);
        if (!start || *start < 1)
          return fail("--start takes the number of a label, 1 or more, not '" + arg + "'");
        request.start = *start;
        break;
      }
      case kOffset: {
        const std::optional<labels::Adjustment> offset = labels::parseOffset(arg);
        if (!offset)
          return fail("--offset takes X,Y in millimetres (\"1.5,-2\"), not '" + arg + "'");
        request.adjustment.offsetXmm = offset->offsetXmm;
        request.adjustment.offsetYmm = offset->offsetYmm;
        break;
      }
      case kScale: {
        const std::optional<double> scale = decimalNumber(arg);
        if (!scale) return fail("--scale takes a percentage, not '" + arg + "'");
        request.adjustment.scalePercent = *scale;
        break;
      }
      case kOutline:
        request.outline = true;
        break;
      case kTestSheet:
        request.testSheet = true;
        break;
      case kOutput:
        if (arg.empty()) return fail("--output takes a file name, or - for standard output, not ''");
        request.output = arg;
        haveOutput = true;
        break;
      case kPrint:
        request.print = true;
        request.queue = arg;
        break;
      case kVerbose:
        request.verbose = true;
        break;
      case kHelp:
        result.help = true;
        return result;
      case kVersion:
        result.version = true;
        return result;
    }
  }
  if (!line.fault.empty()) return fail(line.fault);
  if (request.listSheets) {
    if (line.operands.size() > 1) return fail("--list-sheets takes one WORD at most");
    if (line.operands.size() == 1) request.listWord = line.operands.front();
    result.request = request;
    return result;
  }
  if (line.operands.size() > 1) return fail("only one STATEFILE may be given");
  if (line.operands.size() == 1) {
    if (haveDirectory) return fail("give either --database or a STATEFILE, not both");
    request.statePath = std::filesystem::path(line.operands.front());
  }
  if (haveOutput && request.print) return fail("give either --output or --print, not both");
  if (!haveOutput && !request.print)
    return fail("say where the labels go: --output FILE.pdf, --output - or --print");
  if (!request.envelope.empty()) {
    if (!request.sheet.empty()) return fail("give either --sheet or --envelope, not both");
    if (request.start != 1 || request.outline || request.testSheet)
      return fail("--start, --outline and --test-sheet are for label sheets, not envelopes");
  } else if (!request.fromFile.empty()) {
    return fail("--from is for --envelope");
  }
  result.request = request;
  return result;
}

}  // namespace vestrope::labelcommand
