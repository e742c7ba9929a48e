#include "labels/command/labels_command.h"

#include <unistd.h>

#include <cerrno>
#include <memory>
#include <ostream>
#include <string_view>

#include "cli/database_source.h"
#include "cli/export_command.h"
#include "cli/output_file.h"
#include "labels/label_text.h"
#include "labels/sheet_template.h"
#include "mailing/label_rules.h"
#include "paper/font.h"
#include "paper/paper_size.h"
#include "platform/os/standard_streams.h"
#include "platform/printing/print_job.h"

namespace vestrope::labelcommand {

namespace {

constexpr const char* kProgram = "vestrope-labels: ";
// No step of the print scheduler's is waited for longer.
constexpr int kPrintTimeoutMs = 30000;

std::string joinNames(const std::vector<std::string>& names) {
  std::string out;
  for (std::size_t i = 0; i < names.size(); ++i) out += (i > 0 ? ", " : "") + names[i];
  return out;
}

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
  // Why writing failed: the scheduler's end of the job, else the system's
  // words for `error`.
  std::string why(int error) const {
    if (job_ && !job_->faultText().empty()) return std::string(job_->faultText());
    return cli::systemWords(error);
  }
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

}  // namespace

int runLabels(const LabelsRequest& request, std::ostream& out, std::ostream& err) {
  const labels::SheetDatabase sheets = labels::SheetDatabase::load(labels::defaultTemplateDirs());
  // A file that cannot be read is told of at every run; a template the
  // program refuses only with -v or when it is asked for.
  for (const labels::TemplateProblem& problem : sheets.problems())
    if (problem.templateName.empty() || request.verbose)
      err << kProgram << "warning: " << labels::describe(problem) << '\n';

  if (request.listSheets) {
    const std::vector<const labels::SheetTemplate*> listed = sheets.list(request.listWord);
    if (listed.empty()) {
      err << kProgram << "no sheet matches '" << request.listWord << "'\n";
      return 1;
    }
    out << labels::formatSheetList(listed);
    return platform::flushedStatus(out);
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
  if (std::optional<std::string> off = labels::adjustmentOffPaper(
          request.adjustment, page,
          sheet != nullptr ? labels::sheetExtent(*sheet)
                           : std::vector<paper::Rect>{envelope->address, envelope->sender})) {
    err << kProgram << *off << '\n';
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
  // The width a name line is broken to.
  double nameWidth = 0;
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
    nameWidth = sheet != nullptr ? labels::textRect(*sheet, 1).width : envelope->address.width;
    paper::PdfDocument measure([](std::string_view) { return true; });
    const mailing::LineFits fits = [&](std::string_view line) {
      return measure.measureText(line, style.font).width <= nameWidth;
    };
    // On a sheet the name is broken where it is drawn (drawLabelText).
    set = mailing::makeLabels(db, request.indexOrder ? ExportOrder::byIndex : ExportOrder::byId,
                              rules, lineTemplate ? &*lineTemplate : nullptr,
                              sheet != nullptr ? mailing::LineFits{} : fits);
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
  labels::LabelNotes notes;
  int number = 0;
  int sheetsUsed = 0;
  if (request.testSheet) {
    document.beginPage(page.widthPt, page.heightPt, transform);
    for (int n = 1; n <= perSheet; ++n) {
      labels::drawOutline(document, *sheet, n);
      labels::drawLabelText(document, labels::labelArea(*sheet, n), {std::to_string(n)}, style);
    }
    sheetsUsed = 1;
  } else if (envelope) {
    paper::TextBlockStyle senderStyle = style;
    senderStyle.align = paper::VerticalAlign::Top;
    for (const mailing::Label& label : set.labels) {
      document.beginPage(page.widthPt, page.heightPt, transform);
      if (!sender.empty()) document.drawTextBlock(envelope->sender, sender, senderStyle);
      labels::noteLabel(notes, ++number, label.name, label.lines,
                        document.drawTextBlock(envelope->address, label.lines, style));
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
      const labels::NameBreaker breakName = [&](double factor) {
        return mailing::nameLines(label.names, [&](std::string_view line) {
          return document.measureText(line, style.font).width * factor <= nameWidth;
        });
      };
      const labels::DrawnLabel drawn =
          labels::drawLabelText(document, labels::labelArea(*sheet, n), label.lines, style,
                                label.nameLines, breakName);
      labels::noteLabel(notes, ++number, label.name, drawn.lines, drawn.result);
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
        << (error != 0 ? to.why(error) : document.errorText()) << ")";
    if (to.isFile() && !toStandardOutput) err << "; nothing written under " << request.output;
    err << '\n';
    return 1;
  }

  // A label that lost a line is told of, -v or not.
  for (const std::string& lost : notes.lost) err << kProgram << lost << '\n';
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
        << c.couplesCombined << " couples combined, " << notes.smaller.size()
        << " set smaller, " << notes.lost.size() << " lines cut or left out\n";
    for (const mailing::Listed& l : set.listed)
      err << "  " << mailing::listingWords(l.why) << ": " << l.id << (l.name.empty() ? "" : " ") << l.name
          << '\n';
    for (const std::string& smaller : notes.smaller) err << "  set smaller: " << smaller << '\n';
  }
  return 0;
}

}  // namespace vestrope::labelcommand
