#include "labels/command/labels_command.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <fstream>
#include <iterator>
#include <memory>
#include <ostream>
#include <span>
#include <sstream>
#include <string_view>
#include <system_error>

#include "cli/database_source.h"
#include "cli/export_command.h"
#include "cli/output_file.h"
#include "labels/sheet_template.h"
#include "mailing/label_rules.h"
#include "paper/font.h"
#include "paper/paper_size.h"
#include "platform/os/command_line.h"
#include "platform/printing/print_job.h"
#include "platform/os/standard_streams.h"

namespace vestrope::labelcommand {

namespace {

constexpr const char* kProgram = "vestrope-labels: ";
// No step of the print scheduler's is waited for longer.
constexpr int kPrintTimeoutMs = 30000;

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

bool validUtf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    std::size_t more = 0;
    char32_t cp = 0;
    if (c < 0x80) {
      ++i;
      continue;
    }
    if (c >= 0xC2 && c <= 0xDF) {
      more = 1;
      cp = c & 0x1Fu;
    } else if (c >= 0xE0 && c <= 0xEF) {
      more = 2;
      cp = c & 0x0Fu;
    } else if (c >= 0xF0 && c <= 0xF4) {
      more = 3;
      cp = c & 0x07u;
    } else {
      return false;
    }
    if (i + more >= text.size()) return false;
    for (std::size_t k = 1; k <= more; ++k) {
      const auto d = static_cast<unsigned char>(text[i + k]);
      if ((d & 0xC0u) != 0x80u) return false;
      cp = (cp << 6) | (d & 0x3Fu);
    }
    // Overlong forms, surrogates and code points past the last.
    if ((more == 2 && cp < 0x800) || (more == 3 && (cp < 0x10000 || cp > 0x10FFFF)) ||
        (cp >= 0xD800 && cp <= 0xDFFF))
      return false;
    i += more + 1;
  }
  return true;
}

std::string joinNames(const std::vector<std::string>& names) {
  std::string out;
  for (std::size_t i = 0; i < names.size(); ++i) out += (i > 0 ? ", " : "") + names[i];
  return out;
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

std::optional<std::vector<std::string>> readSenderLines(const std::filesystem::path& path,
                                                        std::string& reason) {
  std::ifstream in(path, std::ios::binary);
  std::string text;
  if (in) text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (!in && !in.eof()) {
    reason = path.string() + ": cannot be read";
    return std::nullopt;
  }
  if (!validUtf8(text)) {
    reason = path.string() + ": is not UTF-8 text";
    return std::nullopt;
  }
  std::vector<std::string> lines;
  std::istringstream split(text);
  for (std::string l; std::getline(split, l);) {
    if (!l.empty() && l.back() == '\r') l.pop_back();
    lines.push_back(l);
  }
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  if (lines.size() > 6) {
    reason = path.string() + ": has " + std::to_string(lines.size()) +
             " lines; a sender's address has 6 at most";
    return std::nullopt;
  }
  return lines;
}

namespace {

// Where the document's bytes go: a file written whole or not at all,
// standard output, or a print job.
class Destination {
 public:
  bool write(std::string_view bytes) { return job_ ? job_->write(bytes) : file_->write(bytes); }
  bool finish() { return job_ ? job_->finish() : file_->finish(); }
  void abandon() {
    if (file_) file_->abandon();
  }
  int lastErrno() const { return job_ ? job_->lastErrno() : file_->lastErrno(); }
  std::string name() const { return job_ ? "the print job" : file_->displayName(); }
  bool isFile() const { return file_.has_value(); }

  std::optional<cli::OutputFile> file_;
  std::unique_ptr<printing::PrintJob> job_;
};

std::string printFault(int err, const std::string& queue) {
  const std::string named = queue.empty() ? "the default printer" : "print queue '" + queue + "'";
  switch (err) {
    // A connection that could not be made leaves errno as the socket's
    // calls left it.
    case ECONNREFUSED:
    case ENOENT:
    case EBADF:
    case EHOSTUNREACH:
    case ETIMEDOUT:
      return "the print scheduler cannot be reached";
    case ENODEV:
      return queue.empty() ? "there is no default printer" : "there is no " + named;
    case EBUSY:
      return named + " is stopped or does not accept jobs";
    case EINVAL:
      return "'" + queue + "' cannot be the name of a print queue";
    case EACCES:
      return "the print scheduler refuses the job";
    default:
      return named + " cannot take the job (" + cli::systemWords(err) + ")";
  }
}

const char* whyListed(mailing::Listing why) {
  switch (why) {
    case mailing::Listing::deceased:
      return "deceased";
    case mailing::Listing::withoutAddress:
      return "without an address";
    case mailing::Listing::coupleCombined:
      return "couple combined";
    case mailing::Listing::ownLabel:
      return "a label of their own";
  }
  return "";
}

}  // namespace

int runLabels(const LabelsRequest& request, std::ostream& out, std::ostream& err) {
  const labels::SheetDatabase sheets = labels::SheetDatabase::load(labels::defaultTemplateDirs());
  // A file that cannot be read is told of at every run; a template the
  // program refuses only with -v or when it is asked for.
  for (const labels::TemplateProblem& problem : sheets.problems())
    if (problem.templateName.empty() || request.verbose)
      err << kProgram << "warning: " << labels::describe(problem) << '\n';

  if (request.listSheets) {
    out << labels::formatSheetList(sheets.list(request.listWord));
    out.flush();
    if (out) return 0;
    return errno == EPIPE ? kBrokenPipeStatus : 1;
  }

  // The page: a sheet of labels or an envelope.
  const labels::SheetTemplate* sheet = nullptr;
  std::optional<labels::EnvelopeLayout> envelope;
  paper::PaperSize page;
  if (!request.envelope.empty()) {
    envelope = labels::envelopeLayout(request.envelope);
    page = envelope->page;
  } else if (request.sheet.empty()) {
    sheet = &sheets.defaultFor(paper::localePaper());
    page = sheet->paper;
  } else {
    const labels::SheetLookup found = sheets.find(request.sheet);
    switch (found.kind) {
      case labels::SheetLookup::Kind::Found:
        sheet = found.sheet;
        page = sheet->paper;
        break;
      case labels::SheetLookup::Kind::Ambiguous:
        err << kProgram << "sheet '" << request.sheet
            << "' names more than one brand's; give one of: " << joinNames(found.candidates)
            << '\n';
        return 2;
      case labels::SheetLookup::Kind::Broken:
        err << kProgram << "sheet '" << request.sheet << "' cannot be used: "
            << (found.problem ? labels::describe(*found.problem) : std::string("broken")) << '\n';
        return 2;
      case labels::SheetLookup::Kind::Unknown:
        err << kProgram << "no sheet '" << request.sheet << "'";
        if (!found.candidates.empty()) err << "; near it: " << joinNames(found.candidates);
        err << " (--list-sheets lists them all)\n";
        return 2;
    }
  }
  const int perSheet = sheet != nullptr ? labels::placesPerSheet(*sheet) : 1;
  if (sheet != nullptr && request.start > perSheet) {
    err << kProgram << "--start " << request.start << " is beyond the " << perSheet
        << " labels of one sheet of " << sheet->name() << '\n';
    return 2;
  }
  if (std::optional<std::string> bad = labels::checkAdjustment(request.adjustment, page)) {
    err << kProgram << *bad << '\n';
    return 2;
  }
  std::vector<std::string> sender;
  if (!request.fromFile.empty()) {
    std::string reason;
    std::optional<std::vector<std::string>> lines = readSenderLines(request.fromFile, reason);
    if (!lines) {
      err << kProgram << "--from: " << reason << '\n';
      return 2;
    }
    sender = std::move(*lines);
  }
  const std::optional<paper::FontSpec> font = paper::parseFont(request.font);
  if (!font || !paper::fontFound(*font)) {
    err << kProgram << "no font found for '" << request.font << "'\n";
    return 1;
  }
  paper::TextBlockStyle style;
  style.font = *font;
  style.align = request.align;

  // The labels, before anything is written: a run with none writes nothing.
  std::optional<cli::DatabaseSource> source;
  mailing::LabelSet set;
  const bool toStandardOutput = !request.print && request.output == "-";
  if (!request.testSheet) {
    if (request.statePath) {
      std::string error;
      source = cli::DatabaseSource::fromState(*request.statePath, error);
      if (!source) {
        err << kProgram << error << '\n';
        return 1;
      }
    } else {
      source = cli::DatabaseSource::inDirectory(request.directory);
    }
    db::Database db;
    if (std::optional<platform::Fault> fault =
            cli::openDatabase(*source, request.savedSelection, request.indexOrder, db)) {
      err << kProgram << source->describe(*fault) << '\n';
      return 1;
    }
    if (!request.print) {
      if (std::optional<std::string> refused =
              cli::refusedOutput(request.output, *source, "the labels are not written over it")) {
        err << kProgram << *refused << '\n';
        return 1;
      }
    }
    std::optional<mailing::LabelTemplate> lineTemplate;
    if (request.lineTemplate) {
      std::string error;
      lineTemplate = mailing::LabelTemplate::parse(*request.lineTemplate, error);
    }
    mailing::LabelRules rules = request.rules;
    rules.living.today = mailing::todayDate();
    const double width =
        sheet != nullptr ? labels::textRect(*sheet, 1).width : envelope->address.width;
    paper::PdfDocument measure([](std::string_view) { return true; });
    const mailing::LineFits fits = [&](std::string_view line) {
      return measure.measureText(line, style.font).width <= width;
    };
    set = mailing::makeLabels(db, request.indexOrder ? ExportOrder::byIndex : ExportOrder::byId,
                              rules, lineTemplate ? &*lineTemplate : nullptr, fits);
    if (set.fault) {
      err << kProgram << source->describe(*set.fault) << '\n';
      return 1;
    }
    if (set.labels.empty()) {
      err << kProgram << "no label to print (" << set.counts.deceased << " deceased, "
          << set.counts.withoutAddress << " without an address)";
      if (!request.print && !toStandardOutput) err << "; nothing written under " << request.output;
      err << '\n';
      return 1;
    }
  }

  // Standard output was closed when the program started, and what
  // stands in its place takes the labels to nowhere.
  if (toStandardOutput && platform::closedAtStart(STDOUT_FILENO)) {
    err << kProgram << "standard output is closed\n";
    return 1;
  }
  Destination to;
  if (request.print) {
    int error = 0;
    to.job_ = printing::PrintJob::create(request.queue, "vestrope-labels", kPrintTimeoutMs, error,
                                         printing::pdfFormat(page.pwg));
    if (!to.job_) {
      err << kProgram << printFault(error, request.queue) << '\n';
      return 1;
    }
  } else {
    std::string error;
    std::optional<cli::OutputFile> file = cli::OutputFile::open(request.output, error);
    if (!file) {
      err << kProgram << error << '\n';
      return 1;
    }
    to.file_.emplace(std::move(*file));
  }

  paper::DocumentInfo info;
  info.title = request.testSheet ? "Test sheet" : "Address labels";
  paper::PdfDocument document([&to](std::string_view bytes) { return to.write(bytes); }, info);
  const paper::Transform transform = labels::pageTransform(request.adjustment);
  int cutToFit = 0;
  int sheetsUsed = 0;
  if (request.testSheet) {
    document.beginPage(page.widthPt, page.heightPt, transform);
    for (int n = 1; n <= perSheet; ++n) {
      labels::drawOutline(document, *sheet, n);
      document.drawTextBlock(labels::textRect(*sheet, n), {std::to_string(n)}, style);
    }
    sheetsUsed = 1;
  } else if (envelope) {
    paper::TextBlockStyle senderStyle = style;
    senderStyle.align = paper::VerticalAlign::Top;
    for (const mailing::Label& label : set.labels) {
      document.beginPage(page.widthPt, page.heightPt, transform);
      if (!sender.empty()) document.drawTextBlock(envelope->sender, sender, senderStyle);
      if (!document.drawTextBlock(envelope->address, label.lines, style).cut.empty()) ++cutToFit;
      if (document.failed()) break;
    }
    sheetsUsed = static_cast<int>(set.labels.size());
  } else {
    int place = request.start - 1;
    for (const mailing::Label& label : set.labels) {
      if (place % perSheet == 0 || sheetsUsed == 0) {
        document.beginPage(page.widthPt, page.heightPt, transform);
        ++sheetsUsed;
        if (request.outline)
          for (int n = 1; n <= perSheet; ++n) labels::drawOutline(document, *sheet, n);
      }
      const int n = place % perSheet + 1;
      if (!document.drawTextBlock(labels::textRect(*sheet, n), label.lines, style).cut.empty())
        ++cutToFit;
      ++place;
      // A sink that failed takes nothing more: the rest is not drawn.
      if (document.failed()) break;
    }
  }
  const bool drawn = document.finish();
  if (!drawn || !to.finish()) {
    const int error = to.lastErrno();
    to.abandon();
    if (error == EPIPE && toStandardOutput) return kBrokenPipeStatus;
    err << kProgram << to.name() << ": cannot be written ("
        << (error != 0 ? cli::systemWords(error) : document.errorText()) << ")";
    if (to.isFile() && !toStandardOutput) err << "; nothing written under " << request.output;
    err << '\n';
    return 1;
  }

  if (request.verbose) {
    const mailing::LabelCounts& c = set.counts;
    const int pages = document.pages();
    err << kProgram << (request.testSheet ? perSheet : c.labels) << " labels on " << pages
        << (pages == 1 ? " page" : " pages") << " (";
    if (envelope)
      err << sheetsUsed << " envelopes " << envelope->page.name;
    else
      err << sheetsUsed << (sheetsUsed == 1 ? " sheet" : " sheets") << " of " << sheet->name();
    err << "); " << c.deceased << " deceased, " << c.withoutAddress << " without an address, "
        << c.couplesCombined << " couples combined, " << cutToFit << " cut to fit\n";
    for (const mailing::Listed& l : set.listed)
      err << "  " << whyListed(l.why) << ": " << l.id << " " << l.name << '\n';
  }
  return 0;
}

}  // namespace vestrope::labelcommand
