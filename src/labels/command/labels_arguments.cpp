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

namespace vestrope::labelcommand {

namespace {

using tool::Option;
using tool::Value;
using tool::ValueKind;
using tool::Word;

// Turns the command line into a LabelsRequest by way of one option table. A row pairs an option's
// description with a handler that stores the value in the request, or returns false to refuse it,
// with its own words in v.reason where the general ones would not do. checkLabels, handed to the
// same table, judges the options against each other. Choices made by word travel as the int of
// their enum value and are cast back in the handler. What depends on the sheet, the paper or a
// file's content is left to runLabels.
constexpr Word kNameWords[] = {{"husband", static_cast<int>(mailing::CoupleNames::husband)},
                               {"both", static_cast<int>(mailing::CoupleNames::both)}};
// Both spellings give the same value, so nothing after the parsing can tell which was typed.
constexpr Word kAlignWords[] = {{"centre", static_cast<int>(paper::VerticalAlign::Centre)},
                                {"top", static_cast<int>(paper::VerticalAlign::Top)},
                                {"center", static_cast<int>(paper::VerticalAlign::Centre), true}};

// Accepts the text only if the number takes up all of it: "97.5" gives 97.5, while "97.5%" stops
// at the percent sign and gives nothing. from_chars ignores the locale, so the decimal sign is a
// point everywhere, and it skips no leading blanks.
std::optional<double> decimalNumber(std::string_view text) {
  double value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// What cannot be run together, in the order a user meets it.
std::string checkLabels(LabelsRequest& r, const tool::Given& given) {
  // Comes first because a listing needs neither a database nor an output; the checks below would
  // refuse it for want of --output. The operand is a search word here, not a state file:
  // "--list-sheets Avery" sets listWord to "Avery".
  if (r.listSheets) {
    if (given.operands().size() > 1) return "--list-sheets takes one WORD at most";
    if (given.operands().size() == 1) r.listWord = given.operands().front();
    return {};
  }
  // Puts the operand into statePath; a text that is not empty is the refusal and is passed on as
  // it stands.
  if (std::string fault = tool::stateFileOperand(given, r.statePath); !fault.empty()) return fault;
  // Asks whether the option was given, not what it holds. The two tests after it leave exactly one
  // destination, which openDestination relies on when it picks the print job or the file.
  const bool haveOutput = given.has("output");
  if (haveOutput && r.print) return "give either --output or --print, not both";
  if (!haveOutput && !r.print)
    return "say where the labels go: --output FILE.pdf, --output - or --print";
  // An empty string stands for an option not given, here and in choosePage.
  if (!r.envelope.empty()) {
    if (!r.sheet.empty()) return "give either --sheet or --envelope, not both";
    // The start is compared by value, so "--start 1" beside an envelope passes: it asks for
    // nothing unusual.
    if (r.start != 1 || r.outline || r.testSheet)
      return "--start, --outline and --test-sheet are for label sheets, not envelopes";
  } else if (!r.fromFile.empty()) {
    return "--from is for --envelope";
  }
  return {};
}

// Makes a handler for a switch that takes no value. The member is a template argument, so each use
// is a plain function that fits a table row as the lambdas do.
template <bool LabelsRequest::*flag>
bool setFlag(LabelsRequest& r, Value&) {
  r.*flag = true;
  return true;
}

// The table is built at the first call and shared by all later ones, so the help and the parsing
// cannot disagree about the options.
const tool::OptionTable<LabelsRequest>& table() {
  static const tool::OptionTable<LabelsRequest> kTable{
      {"vestrope-labels", "[STATEFILE]",
       "Print address labels or envelopes for the persons of a vestrope database,\n"
       "as PDF: couples on one label, the living only, each with an address.\n"
       "\n"
       "With STATEFILE the database files are those the suite state names;\n"
       "otherwise NAME.DAT, ADDRESS.DAT, MISC.DAT, INDEX.DAT and SELECT.WRK in DIR.\n",
       "Exit status: 0 done, 1 the labels failed (one line on standard error),\n"
       "2 a usage error or bad input, 141 the reader of the output went away.\n"},
      {
          {tool::shared::database,
           [](LabelsRequest& r, Value& v) {
             r.directory = v.text;
             return true;
           }},
          {tool::shared::selection,
           [](LabelsRequest& r, Value& v) {
             r.savedSelection = v.number != 0;
             return true;
           }},
          {tool::shared::order,
           [](LabelsRequest& r, Value& v) {
             // Used twice later: when the database files are opened, and to choose between index
             // and id order for the labels.
             r.indexOrder = v.number != 0;
             return true;
           }},
          {{.longName = "no-couples", .help = "a label for each partner of a couple"},
           [](LabelsRequest& r, Value&) {
             // The option is worded as a "no", so giving it clears the rule instead of setting it.
             r.rules.combineCouples = false;
             return true;
           },
           "Who gets a label:"},
          {{.longName = "own-surnames", .help = "wives by their own surnames"},
           [](LabelsRequest& r, Value&) {
             r.rules.husbandSurname = false;
             return true;
           }},
          {tool::shared::includeDeceased,
           [](LabelsRequest& r, Value&) {
             r.rules.living.includeDeceased = true;
             return true;
           }},
          {tool::shared::maxAge,
           [](LabelsRequest& r, Value& v) {
             // Only the limit is stored; collectLabels adds today's date to the same rules before
             // they are applied.
             r.rules.living.maxAge = v.number;
             return true;
           }},
          {{.longName = "names",
            .kind = ValueKind::words,
            .words = kNameWords,
            .help = "\"Mr. & Mrs. John Smith\" (default) or\n"
                    "\"Mr. & Mrs. John & Mary Smith\""},
           [](LabelsRequest& r, Value& v) {
             r.rules.names = static_cast<mailing::CoupleNames>(v.number);
             return true;
           },
           "What a label says:"},
          {{.longName = "template",
            .kind = ValueKind::text,
            .valueName = "TEXT",
            .help = "the lines, with {title} {given} {surname}\n"
                    "{spouse_given} {phone} {address1}...{address6}\n"
                    "{id}; \\n breaks a line"},
           [](LabelsRequest& r, Value& v) {
             // A trial run: the parsed template is dropped and the text kept, which collectLabels
             // parses again. A fault is thus told as a usage error, before any database is opened.
             if (auto parsed = mailing::LabelTemplate::parse(v.text); !parsed) {
               v.reason = "--template: " + parsed.fault().reason;
               return false;
             }
             // Blanks and line breaks (\n) alone would print blank labels.
             std::string visible(v.text);
             // The break is two typed characters, a backslash and an n. Each pair becomes one
             // blank, so the text shrinks at every turn and the loop ends. Two breaks with a blank
             // between them become three blanks and are refused below.
             for (std::size_t at; (at = visible.find("\\n")) != std::string::npos;)
               visible.replace(at, 2, " ");
             if (visible.find_first_not_of(" \t") == std::string::npos) {
               v.reason = "--template: gives no line to print";
               return false;
             }
             // Stores the text as typed, not `visible`, which has lost its line breaks.
             r.lineTemplate = std::string(v.text);
             return true;
           }},
          {{.longName = "font",
            .kind = ValueKind::text,
            .valueName = "\"NAME SIZE\"",
            .takes = "a font name and perhaps a size (\"DejaVu Sans 10\")",
            .help = "the font (default: DejaVu Sans 10)"},
           [](LabelsRequest& r, Value& v) {
             // Checks the form of the text only. Whether such a font is installed is asked in
             // chooseDrawing, where a missing one ends the run with status 1, not 2.
             r.font = v.text;
             return paper::parseFont(v.text).has_value();
           }},
          {{.longName = "align",
            .kind = ValueKind::words,
            .words = kAlignWords,
            .help = "the lines in the label's middle (default) or top"},
           [](LabelsRequest& r, Value& v) {
             r.align = static_cast<paper::VerticalAlign>(v.number);
             return true;
           }},
          {{.longName = "sheet",
            .kind = ValueKind::text,
            .valueName = "NAME",
            .help = "the label sheet (\"Avery 5160\", \"L7160\"); default:\n"
                    "L7160 on A4 paper, 5160 on Letter (LC_PAPER)"},
           [](LabelsRequest& r, Value& v) {
             // An empty sheet name in the request means the default for the locale's paper, so a
             // name with nothing in it is refused rather than taken for that. Whether the sheet
             // exists is found out in choosePage, which has the sheet database.
             if (labels::fold(v.text).empty()) {
               v.reason = "--sheet takes the name of a sheet (\"L7160\")";
               return false;
             }
             r.sheet = v.text;
             return true;
           },
           "The paper:"},
          {{.longName = "list-sheets",
            .valueName = "[WORD]",
            .help = "the sheets known, or those WORD names"},
           setFlag<&LabelsRequest::listSheets>},
          {{.longName = "envelope",
            .kind = ValueKind::text,
            .valueName = "SIZE",
            .takes = "DL, C6, C5, C4 or 10",
            .help = "one envelope a page: DL, C6, C5, C4 or 10"},
           [](LabelsRequest& r, Value& v) {
             r.envelope = v.text;
             // choosePage uses the layout of this size without testing it, so a size that has none
             // must be refused here.
             return labels::envelopeLayout(v.text).has_value();
           }},
          {{.longName = "from",
            .kind = ValueKind::text,
            .valueName = "FILE",
            .help = "the sender's address on the envelope (UTF-8,\n"
                    "6 lines at most)"},
           [](LabelsRequest& r, Value& v) {
             // Only the name is kept; chooseDrawing reads the file, and one it cannot use ends the
             // run with status 2.
             r.fromFile = v.text;
             return true;
           }},
          {{.longName = "start",
            .kind = ValueKind::number,
            .valueName = "N",
            .takes = "the number of a label",
            .min = 1,
            .help = "begin at label N of the first sheet"},
           [](LabelsRequest& r, Value& v) {
             // The table sets the lower bound only. The upper one depends on the sheet and is
             // checked in chooseDrawing: L7160 has 3 by 7 labels, so 22 is refused there.
             r.start = v.number;
             return true;
           }},
          {{.longName = "offset",
            .kind = ValueKind::text,
            .valueName = "X,Y",
            .takes = "X,Y in millimetres (\"1.5,-2\")",
            .help = "move everything X, Y millimetres"},
           [](LabelsRequest& r, Value& v) {
             const std::optional<labels::Adjustment> offset = labels::parseOffset(v.text);
             if (!offset) return false;
             // The two offsets are copied singly because --scale writes to the same adjustment:
             // after "--scale 95 --offset 1.5,-2" the 95 still stands.
             r.adjustment.offsetXmm = offset->offsetXmm;
             r.adjustment.offsetYmm = offset->offsetYmm;
             return true;
           }},
          {{.longName = "scale",
            .kind = ValueKind::text,
            .valueName = "PERCENT",
            .takes = "a percentage",
            .help = "scale everything (50 to 200)"},
           [](LabelsRequest& r, Value& v) {
             // Only the form is checked here; chooseDrawing hands the value to checkAdjustment
             // together with the chosen paper.
             const std::optional<double> scale = decimalNumber(v.text);
             if (!scale) return false;
             r.adjustment.scalePercent = *scale;
             return true;
           }},
          {{.longName = "outline", .help = "draw each label's outline"},
           setFlag<&LabelsRequest::outline>},
          {{.longName = "test-sheet", .help = "one sheet of outlines and label numbers only"},
           setFlag<&LabelsRequest::testSheet>},
          {tool::shared::output,
           [](LabelsRequest& r, Value& v) {
             // A "-" is stored like a file name; toStandardOutput recognises it later.
             r.output = v.text;
             return true;
           },
           "", "write the PDF to FILE (-: standard output)"},
          {{.longName = "print",
            .kind = ValueKind::optional,
            .valueName = "QUEUE",
            .help = "send it to QUEUE (default: the default printer)"},
           [](LabelsRequest& r, Value& v) {
             // Needs a flag of its own, since an empty queue name is valid and means the default
             // printer.
             r.print = true;
             r.queue = v.text;
             return true;
           }},
          {tool::shared::verbose,
           setFlag<&LabelsRequest::verbose>,
           {},
           "the counts, and who was left out, on standard\n"
           "error"},
      },
      checkLabels};
  return kTable;
}

}  // namespace

// Gives other code the very table that parseLabelsArguments uses.
const tool::OptionTable<LabelsRequest>& labelsOptions() { return table(); }

// Opens no file and prints no label; the request goes back to the caller for runLabels.
LabelsArguments parseLabelsArguments(int argc, const char* const* argv) {
  return table().parse(argc, argv);
}

}  // namespace vestrope::labelcommand
