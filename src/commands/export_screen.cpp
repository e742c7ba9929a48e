#include "commands/export_screen.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <new>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "commands/database_messages.h"
#include "db/database.h"
#include "db/file_access.h"
#include "export/export_line.h"
#include "export/export_run.h"
#include "export/value_format.h"
#include "platform/os/file_table.h"
#include "state/suite_state.h"
#include "ui/colours.h"
#include "ui/screen_drawing.h"

namespace vestrope::commands {

namespace {

constexpr int kCountRow = 11;
constexpr int kCountColumn = 39;
using ui::statusLine::kLastColumn;

// True when the export would land on a file the suite needs: one of the
// database files, the suite state the program was started with, or the
// printer set-up table, under whatever name or link.
bool isSuiteFile(ui::Context& ctx, const std::filesystem::path& path) {
  for (int slot : {state::slot::kName, state::slot::kAddress, state::slot::kMisc,
                   state::slot::kIndex, state::slot::kSelect, state::slot::kSetupTable}) {
    if (platform::sameFile(path, ctx.files.resolve(heldFileName(ctx, slot)))) return true;
  }
  return platform::sameFile(path, ctx.statePath);
}

platform::TextWriter* openExportFile(ui::Context& ctx) {
  const std::string name = heldFileName(ctx, state::slot::kExport);
  const std::filesystem::path path = ctx.files.outputPath(name);
  // No export may destroy a file of the suite: the NAME, ADDRESS and MISC
  // files are open here, and the file table refuses to delete or empty
  // them; the INDEX and SELECT work files, the state and the set-up table
  // are refused here as well. Only a file is deleted; a device (a port
  // name goes to the printer, as on the old machine) is written to as it
  // is, and a FIFO or socket is refused by the file table.
  platform::TextWriter* out = nullptr;
  if (!isSuiteFile(ctx, path)) {
    std::error_code ec;
    std::filesystem::file_status status = std::filesystem::symlink_status(path, ec);
    if (!platform::isPortName(name) &&
        (std::filesystem::is_regular_file(status) || std::filesystem::is_symlink(status)))
      ctx.files.remove(name);
    if (platform::Opened<platform::TextWriter> file = ctx.files.createText(name)) out = &*file;
  }
  if (out == nullptr) {
    ui::errorTone(ctx);
    ui::setRole(ctx, ui::roleNormal);
    ui::showStatusMessage(ctx, 23, "Unable to Open File " + name + "...");
    ctx.machine.waitKey();
  }
  return out;
}

// The person count line beside the options box; a count of five digits
// each would run into the frame, so the line stops at column 78.
void showCountLine(ui::Context& ctx, const db::Database& db) {
  std::string line = exporting::digitsOf(db.selectedCount) + " of " +
                     exporting::digitsOf(db.totalCount) + " Records selected for export";
  line.resize(std::min<std::size_t>(line.size(), kLastColumn - kCountColumn + 1));
  ui::setRole(ctx, ui::roleNormal);
  ui::writeAt(ctx, kCountRow, kCountColumn, line);
}

// "Select:" until 1 with a valid INDEX file, 2, or Esc (false).
bool chooseSequence(ui::Context& ctx, db::Database& db, bool& indexOrder) {
  for (;;) {
    ui::setRole(ctx, ui::roleNormal);
    ui::showStatusMessage(ctx, 19, "Select:  1)INDEXed Sequence  2)ID # Sequence");
    platform::Key key = ctx.machine.waitKey();
    if (key.isEsc()) return false;
    int value = !key.extended && key.code >= '0' && key.code <= '9' ? key.code - '0' : 0;
    if (value == 1) {
      if (openIndexFile(ctx, db)) {
        indexOrder = true;
        return true;
      }
    } else if (value == 2) {
      indexOrder = false;
      return true;
    } else {
      ui::errorTone(ctx);
    }
  }
}

// Counter k stands beside option k of the options box, right-aligned in
// five columns.
constexpr int kCounterRow = 14;
constexpr int kCounterColumn = 43;
constexpr std::size_t kCounterWidth = 5;

static_assert(std::is_same_v<decltype(ui::Context::exportCounters), exporting::ExportCounts>,
              "the screen shows the counts of the run");

void paintCounter(ui::Context& ctx, std::size_t k) {
  std::string field = exporting::digitsOf(std::max<std::int16_t>(ctx.exportCounters[k], 0));
  field.insert(0, kCounterWidth - std::min(field.size(), kCounterWidth), ' ');
  ui::setRole(ctx, ui::roleCounter);
  ui::writeAt(ctx, kCounterRow + static_cast<int>(k), kCounterColumn, field);
}

void blankCounter(ui::Context& ctx, std::size_t k) {
  ui::setRole(ctx, ui::roleNormal);
  ui::writeAt(ctx, kCounterRow + static_cast<int>(k), kCounterColumn,
              std::string(kCounterWidth, ' '));
}

// Shows counter k at `value`; 0 shows as blanks, as before its first count.
void setCounter(ui::Context& ctx, std::size_t k, std::int16_t value) {
  if (ctx.exportCounters[k] == value) return;
  ctx.exportCounters[k] = value;
  if (value > 0)
    paintCounter(ctx, k);
  else
    blankCounter(ctx, k);
}

std::string faultFileName(const ui::Context& ctx, const platform::Fault& fault) {
  constexpr std::pair<db::FileRole, int> kSlots[] = {{db::FileRole::name, state::slot::kName},
                                                     {db::FileRole::address, state::slot::kAddress},
                                                     {db::FileRole::misc, state::slot::kMisc},
                                                     {db::FileRole::index, state::slot::kIndex}};
  for (const auto& [role, fileSlot] : kSlots)
    if (fault.role == db::specOf(role).role) return heldFileName(ctx, fileSlot);
  return heldFileName(ctx, state::slot::kExport);
}

constexpr std::string_view kNoMemoryText = "Export Stopped: Insufficient Memory...";

// A failure in the loop takes the place of the finish message: the file
// and the reason, with the tone, until a key is pressed.
void showFault(ui::Context& ctx, const platform::Fault& fault) {
  std::string text;
  if (fault.kind == platform::FaultKind::noMemory) {
    text = kNoMemoryText;
  } else {
    text = fault.kind == platform::FaultKind::writeError ? "Export Stopped: Unable to Write "
                                                         : "Export Stopped: Unable to Read ";
    text += std::string(platform::trimName(faultFileName(ctx, fault)));
    const int err = fault.err;
    text += " (";
    text += err == ETIMEDOUT ? "device timeout" : err != 0 ? std::strerror(err) : "I/O error";
    text += ")...";
    if (text.size() > kLastColumn) text.resize(kLastColumn);
  }
  int column = static_cast<int>((kLastColumn - text.size()) / 2) + 1;
  ui::errorTone(ctx);
  ui::setRole(ctx, ui::roleNormal);
  ui::showStatusMessage(ctx, column, text);
  ctx.machine.waitKey();
}

// Where each line written so far ends in the file, with the counters
// after it: after a failed write the file is cut back to its whole lines
// and the counters count only what those lines hold. Only the lines not
// yet known to be in the file are kept, with the last one that is.
class LineMarks {
 public:
  explicit LineMarks(const exporting::ExportCounts& start) { marks_.push_back({0, start}); }

  void add(const exporting::ExportCounts& counts, std::uint64_t end, std::uint64_t inFile) {
    marks_.push_back({end, counts});
    // The file takes bytes only a piece at a time: the marks it passed are
    // let go then, and their room is taken back once they are the most.
    if (inFile == inFile_) return;
    inFile_ = inFile;
    while (first_ + 1 < marks_.size() && marks_[first_ + 1].end <= inFile) ++first_;
    if (first_ > kCompactAfter && first_ * 2 > marks_.size()) {
      marks_.erase(marks_.begin(), marks_.begin() + static_cast<std::ptrdiff_t>(first_));
      first_ = 0;
    }
  }

  void keepWholeLines(ui::Context& ctx, platform::TextWriter& out) const {
    const std::uint64_t inFile = out.bytesWritten();
    const Mark* kept = &marks_[first_];
    for (std::size_t i = first_; i < marks_.size(); ++i)
      if (marks_[i].end <= inFile) kept = &marks_[i];
    // A device keeps what it was sent; a file loses its cut-off line.
    if (kept->end < inFile) out.cutTo(kept->end);
    for (std::size_t k = 0; k < kept->counters.size(); ++k) setCounter(ctx, k, kept->counters[k]);
  }

 private:
  struct Mark {
    std::uint64_t end;
    exporting::ExportCounts counters;
  };
  static constexpr std::size_t kCompactAfter = 1024;
  std::vector<Mark> marks_;
  // The last mark known to be in the file, and what the file held then.
  std::size_t first_ = 0;
  std::uint64_t inFile_ = 0;
};

// The run as F4 shows it: the lines go to the export file, each counter
// is repainted when it changes, and the keyboard is polled after each
// person.
class ScreenRun final : public exporting::LineSink, public exporting::ExportObserver {
 public:
  ScreenRun(ui::Context& ctx, platform::TextWriter& out)
      : ctx_(ctx), out_(out), marks_(ctx.exportCounters), counts_(ctx.exportCounters) {}

  platform::WriteStatus write(std::string_view line) override {
    // A device that takes no bytes is waited on with the screen shown.
    if (out_.sendsAt(line.size())) showCounters();
    if (!out_.write(line)) return failed();
    offered_ += line.size();
    return platform::WriteStatus::done();
  }
  // Anything still buffered goes out now, and the file is closed with its
  // result.
  platform::WriteStatus finish() override {
    return out_.close() ? platform::WriteStatus::done() : failed();
  }

  void lineWritten(const exporting::ExportCounts& counts) override {
    counts_ = counts;
    marks_.add(counts, offered_, out_.bytesWritten());
  }

  bool personDone(std::int32_t step) override {
    // The counters are painted a batch of persons at a time: the terminal
    // shows the screen only some 30 times a second, and the screen is
    // brought up to date before anything is shown on it or waited for.
    if (++sincePainted_ >= kPaintEvery) showCounters();
    std::optional<platform::Key> key = ctx_.machine.pollKey();
    if (!key) return true;
    showCounters();
    if (key->isEsc()) return false;
    ui::setRole(ctx_, ui::roleNormal);
    ui::showStatusMessage(ctx_, 29, "Processing seq # " + exporting::digitsOf(step) + " ");
    return true;
  }

  // Paints each counter that changed since it was last painted.
  void showCounters() {
    sincePainted_ = 0;
    for (std::size_t k = 0; k < counts_.size(); ++k) {
      if (counts_[k] == ctx_.exportCounters[k]) continue;
      ctx_.exportCounters[k] = counts_[k];
      paintCounter(ctx_, k);
    }
  }

  const LineMarks& marks() const { return marks_; }

 private:
  // The write fault with the errno the export file stopped on.
  platform::WriteStatus failed() const { return platform::WriteStatus::failed(out_.lastErrno()); }
  ui::Context& ctx_;
  platform::TextWriter& out_;
  LineMarks marks_;
  std::uint64_t offered_ = 0;
  exporting::ExportCounts counts_;
  int sincePainted_ = 0;
  static constexpr int kPaintEvery = 256;
};

void resetCounters(ui::Context& ctx) {
  for (std::size_t k = 0; k < ctx.exportCounters.size(); ++k) {
    blankCounter(ctx, k);
    ctx.exportCounters[k] = 0;
  }
}

void closingRestore(ui::Context& ctx) {
  ui::drawMainFrames(ctx, ui::FrameFocus::screen);
  ui::setRole(ctx, ui::roleNormal);
  ui::writeAt(ctx, kCountRow, kCountColumn, std::string(kLastColumn - kCountColumn + 1, ' '));
  ctx.selectionTable = std::vector<std::int16_t>(3, 0);
  ctx.miscRecordTable = std::vector<std::int16_t>(3, 0);
}

// F4 up to its end; `out` is the export file once it is made.
void exportToFile(ui::Context& ctx, platform::TextWriter*& out) {
  db::Database db;
  if (!openNameFile(ctx, db) || !openAddressFile(ctx, db) || !openMiscFile(ctx, db)) return;

  ui::setRole(ctx, ui::roleNormal);
  ui::showStatusMessage(ctx, 18, "Export:  1) ALL Records   2) SELECTed Records");
  platform::Key choice = ctx.machine.waitKey();
  if (choice.isEsc()) return;
  const bool allRecords = !choice.extended && choice.code == '1';
  if (!loadSelection(ctx, db, allRecords)) return;

  out = openExportFile(ctx);
  if (out == nullptr) return;

  ui::drawMainFrames(ctx, ui::FrameFocus::options);
  showCountLine(ctx, db);

  bool indexOrder = false;
  if (chooseSequence(ctx, db, indexOrder)) {
    const exporting::ExportFlags flags =
        exporting::fixExportFlags(ctx.exportOptions, indexOrder, db.useHusbandSurname);
    ui::setRole(ctx, ui::roleNormal);
    ui::showStatusMessage(ctx, 27, "Exporting Data at " + ui::timeOfDay(ctx));
    ScreenRun run(ctx, *out);
    const exporting::ExportResult result = exporting::exportPersons(
        db, flags, indexOrder ? exporting::ExportOrder::byIndex : exporting::ExportOrder::byId, run,
        run, ctx.exportCounters);
    run.showCounters();
    if (!result.fault) {
      ui::setRole(ctx, ui::roleNormal);
      ui::showStatusMessage(ctx, 29, "Export Finished at " + ui::timeOfDay(ctx) + "...");
      ctx.machine.waitKey();
    } else {
      // The complete lines before a read error are kept; whatever the
      // fault, the file ends at the end of a line. Memory may have failed
      // the run between a line's write and its count: the file then keeps
      // the lines counted.
      const platform::FaultKind kind = result.fault->kind;
      if (kind != platform::FaultKind::writeError) out->close();
      if (out->failed() || kind == platform::FaultKind::noMemory)
        run.marks().keepWholeLines(ctx, *out);
      showFault(ctx, *result.fault);
    }
    resetCounters(ctx);
  }
  closingRestore(ctx);
}

}  // namespace

void createMailMergeFile(ui::Context& ctx) {
  platform::TextWriter* out = nullptr;
  try {
    exportToFile(ctx, out);
  } catch (const std::bad_alloc&) {
    // The run stops at a failed allocation of its own, its lines kept;
    // this is one before the export file was made or after it was
    // closed, which leaves the file empty or whole.
    if (out != nullptr) out->close();
    showFault(ctx, platform::Fault{
                       platform::FaultKind::noMemory, exporting::kExportFileRole, {}, ENOMEM, {}});
    resetCounters(ctx);
    closingRestore(ctx);
  }
}

}  // namespace vestrope::commands
