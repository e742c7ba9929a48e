#include "labels/command/labels_command.h"

#include <unistd.h>

#include <cerrno>
#include <memory>
#include <new>
#include <optional>
#include <ostream>
#include <string_view>

#include "labels/label_drawing.h"
#include "labels/label_text.h"
#include "labels/sheet_names.h"
#include "labels/sheet_template.h"
#include "mailing/label_rules.h"
#include "paper/font.h"
#include "paper/paper_size.h"
#include "platform/os/standard_streams.h"
#include "platform/printing/print_job.h"
#include "tool/database_source.h"
#include "tool/output_file.h"
#include "tool/program.h"

namespace vestrope::labelcommand {

namespace {

constexpr const char* kProgram = "vestrope-labels: ";
// No step of the print scheduler's is waited for longer.
constexpr int kPrintTimeoutMs = 30000;

std::string joinNames(const std::vector<std::string>& names) {
  std::string out;
  for (std::size_t i = 0; i < names.size(); ++i) out += (i > 0 ? ", " : "") + names[i];
  return labels::shown(out);
}

// Where the document's bytes go: a file written whole or not at all,
// standard output, or a print job.
class Destination {
 public:
  bool write(std::string_view bytes) {
    return job_ ? job_->write(bytes) : sent(file_->write(bytes));
  }
  bool finish() { return job_ ? job_->finish() : sent(file_->finish()); }
  void abandon() {
    if (file_) file_->abandon();
  }
  int lastErrno() const { return job_ ? job_->lastErrno() : fileErrno_; }
  std::string name() const { return job_ ? "the print job" : file_->displayName(); }
  // Why writing failed: the scheduler's end of the job, else the system's
  // words for `error`.
  std::string why(int error) const {
    if (job_ && !job_->faultText().empty()) return std::string(job_->faultText());
    return tool::systemWords(error);
  }
  bool isFile() const { return file_.has_value(); }

  std::optional<tool::OutputFile> file_;
  std::unique_ptr<printing::PrintJob> job_;

 private:
  bool sent(const platform::WriteStatus& written) {
    if (!written) fileErrno_ = written.err();
    return written.ok();
  }
  int fileErrno_ = 0;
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
      return named + " cannot take the job (" + tool::systemWords(err) + ")";
  }
}

// The sheets known; a file that cannot be read is told of at every run,
// a template the program refuses only with -v or when it is asked for.
labels::SheetDatabase loadSheets(bool verbose, std::ostream& err) {
  labels::SheetDatabase sheets = labels::SheetDatabase::load(labels::defaultTemplateDirs());
  for (const labels::TemplateProblem& problem : sheets.problems())
    if (problem.templateName.empty() || verbose)
      err << kProgram << "warning: " << labels::describe(problem) << '\n';
  return sheets;
}

// The page the request asks for: a sheet of labels or an envelope; none,
// with the reason on `err`, for a sheet that cannot be had.
std::optional<labels::LabelPage> choosePage(const LabelsRequest& request,
                                            const labels::SheetDatabase& sheets,
                                            std::ostream& err) {
  labels::LabelPage page;
  if (!request.envelope.empty()) {
    page.envelope = labels::envelopeLayout(request.envelope);
    page.paper = page.envelope->page;
    return page;
  }
  if (request.sheet.empty()) {
    page.sheet = &sheets.defaultFor(paper::localePaper());
    page.paper = page.sheet->paper;
    return page;
  }
  const labels::SheetLookup found = sheets.find(request.sheet);
  switch (found.kind) {
    case labels::SheetLookup::Kind::Found:
      page.sheet = found.sheet;
      page.paper = page.sheet->paper;
      return page;
    case labels::SheetLookup::Kind::Ambiguous:
      err << kProgram << "sheet '" << request.sheet
          << "' names more than one brand's; give one of: " << joinNames(found.candidates) << '\n';
      break;
    case labels::SheetLookup::Kind::Broken:
      err << kProgram << "sheet '" << request.sheet << "' cannot be used: "
          << (found.problem ? labels::describe(*found.problem) : std::string("broken")) << '\n';
      break;
    case labels::SheetLookup::Kind::Unknown:
      err << kProgram << "no sheet '" << request.sheet << "'";
      if (!found.candidates.empty()) err << "; near it: " << joinNames(found.candidates);
      err << " (--list-sheets lists them all)\n";
      break;
  }
  return std::nullopt;
}

// How the labels are drawn on the page: the start place, the printer's
// correction, the sender's lines and the font; 0, or the status of a
// refusal (its reason on `err`).
int chooseDrawing(const LabelsRequest& request, const labels::LabelPage& page,
                  labels::LabelDrawing& how, std::ostream& err) {
  if (page.sheet != nullptr && request.start > page.places()) {
    err << kProgram << "--start " << request.start << " is beyond the " << page.places()
        << " labels of one sheet of " << labels::shown(page.sheet->name()) << '\n';
    return 2;
  }
  if (std::optional<std::string> bad = labels::checkAdjustment(request.adjustment, page.paper)) {
    err << kProgram << *bad << '\n';
    return 2;
  }
  if (std::optional<std::string> off = labels::adjustmentOffPaper(
          request.adjustment, page.paper,
          page.sheet != nullptr
              ? labels::sheetExtent(*page.sheet)
              : std::vector<paper::Rect>{page.envelope->address, page.envelope->sender})) {
    err << kProgram << *off << '\n';
    return 2;
  }
  if (!request.fromFile.empty()) {
    std::string reason;
    std::optional<std::vector<std::string>> lines = readSenderLines(request.fromFile, reason);
    if (!lines) {
      err << kProgram << "--from: " << reason << '\n';
      return 2;
    }
    how.sender = std::move(*lines);
  }
  const std::optional<paper::FontSpec> font = paper::parseFont(request.font);
  if (!font || !paper::fontFound(*font)) {
    err << kProgram << "no font found for '" << request.font << "'\n";
    return 1;
  }
  how.style.font = *font;
  how.style.align = request.align;
  how.adjustment = request.adjustment;
  how.start = request.start;
  how.outline = request.outline;
  return 0;
}

bool toStandardOutput(const LabelsRequest& request) {
  return !request.print && request.output == "-";
}

// The database's source, and the output refused where it would land on
// one of the suite's files, whatever is drawn (a test sheet too); none,
// with the reason on `err`.
std::optional<tool::DatabaseSource> openSource(const LabelsRequest& request, std::ostream& err) {
  platform::Result<tool::DatabaseSource> source =
      tool::openSource(request.statePath, request.directory);
  if (!source) {
    err << kProgram << source.fault().reason << '\n';
    return std::nullopt;
  }
  if (!request.print) {
    if (std::optional<std::string> refused =
            tool::refusedOutput(request.output, *source, "the labels are not written over it")) {
      err << kProgram << *refused << '\n';
      return std::nullopt;
    }
  }
  return std::move(*source);
}

// The labels of the database, before anything is written: a run with
// none writes nothing. 0, or 1 with the reason on `err`.
int collectLabels(const LabelsRequest& request, tool::DatabaseSource& source,
                  const labels::LabelPage& page, const paper::TextBlockStyle& style,
                  mailing::LabelSet& set, std::ostream& err) {
  db::Database db;
  if (platform::Status opened =
          tool::openDatabaseFiles(source, request.savedSelection, request.indexOrder, db);
      !opened) {
    err << kProgram << opened.fault().reason << '\n';
    return 1;
  }
  std::optional<mailing::LabelTemplate> lineTemplate;
  if (request.lineTemplate) {
    if (auto parsed = mailing::LabelTemplate::parse(*request.lineTemplate))
      lineTemplate = std::move(*parsed);
  }
  mailing::LabelRules rules = request.rules;
  rules.living.today = mailing::todayDate();
  // On a sheet the name is broken where it is drawn (drawLabelText); on
  // an envelope here, measured in a document of its own.
  std::optional<paper::PdfDocument> measure;
  mailing::LineFits fits;
  if (page.sheet == nullptr) {
    measure.emplace([](std::string_view) { return true; });
    fits = [&measure, &style, width = page.textBox(1).width](std::string_view line) {
      return measure->measureText(line, style.font).width <= width;
    };
  }
  set = mailing::makeLabels(
      db, request.indexOrder ? exporting::ExportOrder::byIndex : exporting::ExportOrder::byId,
      rules, lineTemplate ? &*lineTemplate : nullptr, fits);
  if (set.fault) {
    err << kProgram << source.describe(*set.fault) << '\n';
    return 1;
  }
  if (set.labels.empty()) {
    err << kProgram << "no label to print (" << set.counts.deceased << " deceased, "
        << set.counts.withoutAddress << " without an address)";
    if (!request.print && !toStandardOutput(request))
      err << "; nothing written under " << request.output;
    err << '\n';
    return 1;
  }
  return 0;
}

// Where the PDF goes: the print job, or the output file; false with the
// reason on `err`.
bool openDestination(const LabelsRequest& request, const labels::LabelPage& page, Destination& to,
                     std::ostream& err) {
  // What stands in the place of a standard output closed when the
  // program started takes the labels to nowhere.
  if (toStandardOutput(request) && platform::closedAtStart(STDOUT_FILENO)) {
    err << kProgram << "standard output is closed\n";
    return false;
  }
  if (request.print) {
    auto job = printing::PrintJob::create(request.queue, "vestrope-labels", kPrintTimeoutMs,
                                          printing::pdfFormat(page.paper.pwg));
    if (!job) {
      err << kProgram << printFault(job.fault().err, request.queue) << '\n';
      return false;
    }
    to.job_ = std::move(*job);
    return true;
  }
  platform::Result<tool::OutputFile> file = tool::OutputFile::open(request.output);
  if (!file) {
    err << kProgram << file.fault().reason << '\n';
    return false;
  }
  to.file_.emplace(std::move(*file));
  return true;
}

// -v's counts, who was left out or joined, and the labels set smaller.
void report(const LabelsRequest& request, const labels::LabelPage& page,
            const mailing::LabelSet& set, const labels::DrawnLabels& drawn, int pages,
            std::ostream& err) {
  const mailing::LabelCounts& c = set.counts;
  err << kProgram << (request.testSheet ? page.places() : c.labels) << " labels on " << pages
      << (pages == 1 ? " page" : " pages") << " (";
  if (page.envelope)
    err << drawn.pages << " envelopes " << page.envelope->page.name;
  else
    err << drawn.pages << (drawn.pages == 1 ? " sheet" : " sheets") << " of "
        << labels::shown(page.sheet->name());
  err << "); " << c.deceased << " deceased, " << c.withoutAddress << " without an address, "
      << c.couplesCombined << " couples combined, " << drawn.notes.smaller.size()
      << " set smaller, " << drawn.notes.lost.size() << " lines cut or left out\n";
  for (const mailing::Listed& l : set.listed)
    err << "  " << mailing::listingWords(l.why) << ": " << l.id << (l.name.empty() ? "" : " ")
        << l.name << '\n';
  for (const std::string& smaller : drawn.notes.smaller)
    err << "  set smaller: " << smaller << '\n';
}

}  // namespace

int runLabels(const LabelsRequest& request, std::ostream& out, std::ostream& err) try {
  const labels::SheetDatabase sheets = loadSheets(request.verbose, err);
  if (request.listSheets) {
    const std::vector<const labels::SheetTemplate*> listed = sheets.list(request.listWord);
    if (listed.empty()) {
      err << kProgram << "no sheet matches '" << labels::shown(request.listWord) << "'\n";
      return 1;
    }
    out << labels::formatSheetList(listed);
    const int status = platform::flushedStatus(out);
    if (status == 1)
      err << kProgram << "standard output: cannot be written (" << tool::systemWords(errno)
          << ")\n";
    return status;
  }
  std::optional<tool::DatabaseSource> source = openSource(request, err);
  if (!source) return 1;
  const std::optional<labels::LabelPage> page = choosePage(request, sheets, err);
  if (!page) return 2;
  labels::LabelDrawing how;
  if (int refused = chooseDrawing(request, *page, how, err); refused != 0) return refused;
  mailing::LabelSet set;
  if (!request.testSheet)
    if (int failed = collectLabels(request, *source, *page, how.style, set, err); failed != 0)
      return failed;
  Destination to;
  if (!openDestination(request, *page, to, err)) return 1;

  paper::DocumentInfo info;
  info.title = request.testSheet ? "Test sheet" : "Address labels";
  paper::PdfDocument document([&to](std::string_view bytes) { return to.write(bytes); }, info);
  labels::DrawnLabels drawn;
  if (request.testSheet) {
    labels::drawTestSheet(document, *page, how);
    drawn.pages = 1;
  } else {
    drawn = labels::drawLabels(document, *page, set.labels, how);
  }
  const bool finished = document.finish();
  if (!finished || !to.finish()) {
    const int error = to.lastErrno();
    to.abandon();
    if (error == EPIPE && toStandardOutput(request)) return kBrokenPipeStatus;
    err << kProgram << to.name() << ": cannot be written ("
        << (error != 0 ? to.why(error) : document.errorText()) << ")";
    if (to.isFile() && !toStandardOutput(request))
      err << "; nothing written under " << request.output;
    err << '\n';
    return 1;
  }
  // A label that lost a line is told of, -v or not.
  for (const std::string& lost : drawn.notes.lost) err << kProgram << lost << '\n';
  if (request.verbose) report(request, *page, set, drawn, document.pages(), err);
  return 0;
} catch (const std::bad_alloc&) {
  // Wherever it ran out, the output was left as it was: the temporary
  // file went with the run's objects.
  err << kProgram << tool::kNoMemory << '\n';
  return 1;
}

}  // namespace vestrope::labelcommand
