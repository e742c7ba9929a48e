#include "app/export_screen.h"

#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <deque>
#include <filesystem>
#include <string>

#include "app/database_messages.h"
#include "db/database.h"
#include "export/export_line.h"
#include "platform/files.h"
#include "ui/colours.h"
#include "ui/screen_means.h"
#include "state/suite_state.h"

namespace vestrope {

namespace {

constexpr int kCountRow = 11;
constexpr int kCountColumn = 39;
constexpr int kLastColumn = 78;

std::string digitsOf(std::int32_t n) { return std::to_string(n < 0 ? -std::int64_t{n} : n); }

// The same file: the same device and inode when both are there; for a
// file not there yet, the same path once links and dots are resolved.
bool sameFile(const std::filesystem::path& a, const std::filesystem::path& b) {
  if (a.empty() || b.empty()) return false;
  struct stat first {};
  struct stat second {};
  const bool firstThere = ::stat(a.c_str(), &first) == 0;
  const bool secondThere = ::stat(b.c_str(), &second) == 0;
  if (firstThere && secondThere) return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
  if (firstThere || secondThere) return false;
  std::error_code ec;
  std::filesystem::path x = std::filesystem::weakly_canonical(std::filesystem::absolute(a, ec), ec);
  std::filesystem::path y = std::filesystem::weakly_canonical(std::filesystem::absolute(b, ec), ec);
  return !ec && x == y;
}

// True when the export would land on a file the suite needs: one of the
// database files, the suite state the program was started with, or the
// printer set-up table, under whatever name or link.
bool isSuiteFile(Context& ctx, const std::filesystem::path& path) {
  for (int slot : {slot::kName, slot::kAddress, slot::kMisc, slot::kIndex, slot::kSelect,
                   slot::kSetupTable}) {
    if (sameFile(path, ctx.files.resolve(db::heldFileName(ctx, slot)))) return true;
  }
  return sameFile(path, ctx.statePath);
}

platform::TextWriter* openExportFile(Context& ctx) {
  const std::string name = db::heldFileName(ctx, slot::kExport);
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
    out = ctx.files.createText(name);
  }
  if (out == nullptr) {
    errorTone(ctx);
    setRole(ctx, roleNormal);
    showStatusMessage(ctx, 23, "Unable to Open File " + name + "...");
    ctx.machine.waitKey();
  }
  return out;
}

bool isEsc(const platform::Key& key) { return !key.extended && key.code == platform::keys::kEsc; }

// The person count line beside the options box; a count of five digits
// each would run into the frame, so the line stops at column 78.
void showCountLine(Context& ctx, const db::Database& db) {
  std::string line = digitsOf(db.selectedCount) + " of " + digitsOf(db.totalCount) +
                     " Records selected for export";
  line.resize(std::min<std::size_t>(line.size(), kLastColumn - kCountColumn + 1));
  setRole(ctx, roleNormal);
  writeAt(ctx, kCountRow, kCountColumn, line);
}

// "Select:" until 1 with a valid INDEX file, 2, or Esc (false).
bool chooseSequence(Context& ctx, db::Database& db, bool& indexOrder) {
  for (;;) {
    setRole(ctx, roleNormal);
    showStatusMessage(ctx, 19, "Select:  1)INDEXed Sequence  2)ID # Sequence");
    platform::Key key = ctx.machine.waitKey();
    if (isEsc(key)) return false;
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
      errorTone(ctx);
    }
  }
}

std::string faultFileName(const Context& ctx, ExportFault fault) {
  switch (fault) {
    case ExportFault::nameFile:
      return db::heldFileName(ctx, slot::kName);
    case ExportFault::addressFile:
      return db::heldFileName(ctx, slot::kAddress);
    case ExportFault::miscFile:
      return db::heldFileName(ctx, slot::kMisc);
    case ExportFault::indexFile:
      return db::heldFileName(ctx, slot::kIndex);
    default:
      return db::heldFileName(ctx, slot::kExport);
  }
}

int faultErrno(const db::Database& db, const platform::TextWriter& out, ExportFault fault) {
  const platform::RecordFile* file = nullptr;
  switch (fault) {
    case ExportFault::nameFile:
      file = db.nameFile;
      break;
    case ExportFault::addressFile:
      file = db.addressFile;
      break;
    case ExportFault::miscFile:
      file = db.miscFile;
      break;
    case ExportFault::indexFile:
      file = db.indexFile;
      break;
    default:
      return out.lastErrno();
  }
  return file != nullptr ? file->lastErrno() : 0;
}

// A failure in the loop takes the place of the finish message: the file
// and the reason, with the tone, until a key is pressed.
void showFault(Context& ctx, const db::Database& db, const platform::TextWriter& out,
               ExportFault fault) {
  std::string text = fault == ExportFault::exportFile ? "Export Stopped: Unable to Write "
                                                      : "Export Stopped: Unable to Read ";
  text += std::string(platform::trimName(faultFileName(ctx, fault)));
  int err = faultErrno(db, out, fault);
  text += " (";
  text += err == ETIMEDOUT ? "device timeout" : err != 0 ? std::strerror(err) : "I/O error";
  text += ")...";
  if (text.size() > kLastColumn) text.resize(kLastColumn);
  int column = static_cast<int>((kLastColumn - text.size()) / 2) + 1;
  errorTone(ctx);
  setRole(ctx, roleNormal);
  showStatusMessage(ctx, column, text);
  ctx.machine.waitKey();
}

// Where each line written so far ends in the file, with the counters
// after it: after a failed write the file is cut back to its whole lines
// and the counters count only what those lines hold. Only the lines not
// yet known to be in the file are kept, with the last one that is.
class LineMarks {
 public:
  explicit LineMarks(const Context& ctx) { marks_.push_back({0, ctx.exportCounters}); }

  void add(const Context& ctx, std::uint64_t end, std::uint64_t inFile) {
    marks_.push_back({end, ctx.exportCounters});
    while (marks_.size() >= 2 && marks_[1].end <= inFile) marks_.pop_front();
  }

  void keepWholeLines(Context& ctx, platform::TextWriter& out) const {
    const std::uint64_t inFile = out.bytesWritten();
    const Mark* kept = &marks_.front();
    for (const Mark& mark : marks_)
      if (mark.end <= inFile) kept = &mark;
    // A device keeps what it was sent; a file loses its cut-off line.
    if (kept->end < inFile) out.cutTo(kept->end);
    for (int k = 0; k < static_cast<int>(kept->counters.size()); ++k)
      setCounter(ctx, k, kept->counters[static_cast<std::size_t>(k)]);
  }

 private:
  struct Mark {
    std::uint64_t end;
    std::array<std::int16_t, 10> counters;
  };
  std::deque<Mark> marks_;
};

// The loop over the persons; the first failure ends it.
ExportFault exportPersons(Context& ctx, db::Database& db, const ExportFlags& flags, bool indexOrder,
                          platform::TextWriter& out, LineMarks& marks) {
  ExportLineWriter writer(ctx, db, flags);
  const std::int32_t n = db.personCount;
  std::uint64_t offered = 0;
  for (std::int32_t s = 1; s <= n; ++s) {
    std::int32_t personId = s;
    if (indexOrder) {
      db::ReadResult<std::int16_t> entry = db::nextIndexEntry(db);
      if (!entry.ok) return ExportFault::indexFile;
      // An entry past the end of a short INDEX file names nobody.
      personId = entry.present ? entry.record : 0;
    }
    if (db::isSelected(ctx, db, personId)) {
      db::ReadResult<db::PersonRecord> person =
          db::readPerson(db, static_cast<std::int16_t>(personId));
      if (!person.ok) return ExportFault::nameFile;
      // A person the NAME file does not hold has nothing to export.
      if (person.present) {
        ExportLineWriter::Outcome outcome = writer.buildExportLine(person.record);
        if (outcome == ExportLineWriter::Outcome::fault) return writer.fault();
        if (outcome == ExportLineWriter::Outcome::line) {
          if (!out.write(writer.line())) return ExportFault::exportFile;
          writer.countLine();
          offered += writer.line().size();
          marks.add(ctx, offered, out.bytesWritten());
        }
      }
    }
    if (std::optional<platform::Key> key = ctx.machine.pollKey()) {
      if (isEsc(*key)) {
        s = n;
      } else {
        setRole(ctx, roleNormal);
        showStatusMessage(ctx, 29, "Processing seq # " + digitsOf(s) + " ");
      }
    }
  }
  // Anything still buffered goes out now, and the file is closed with its
  // result, so that a full disk (or a file system that reports a failed
  // write only at the close) is known before the run is reported finished.
  return out.close() ? ExportFault::none : ExportFault::exportFile;
}

void resetCounters(Context& ctx) {
  setRole(ctx, roleNormal);
  for (int k = 0; k < 10; ++k) {
    writeAt(ctx, 14 + k, 43, "     ");
    ctx.exportCounters[static_cast<std::size_t>(k)] = 0;
  }
}

void closingRestore(Context& ctx) {
  setRole(ctx, roleFrameActive);
  drawFrame(ctx, 1, 1);
  setRole(ctx, roleFrameInactive);
  drawFrame(ctx, 12, 41);
  setRole(ctx, roleNormal);
  writeAt(ctx, kCountRow, kCountColumn, std::string(kLastColumn - kCountColumn + 1, ' '));
  ctx.selectionTable = std::vector<std::int16_t>(3, 0);
  ctx.miscRecordTable = std::vector<std::int16_t>(3, 0);
}

}  // namespace

void createMailMergeFile(Context& ctx) {
  db::Database db;
  if (!openNameFile(ctx, db) || !openAddressFile(ctx, db) || !openMiscFile(ctx, db))
    return;

  setRole(ctx, roleNormal);
  showStatusMessage(ctx, 18, "Export:  1) ALL Records   2) SELECTed Records");
  platform::Key choice = ctx.machine.waitKey();
  if (isEsc(choice)) return;
  const bool allRecords = !choice.extended && choice.code == '1';
  if (!loadSelection(ctx, db, allRecords)) return;

  platform::TextWriter* out = openExportFile(ctx);
  if (out == nullptr) return;

  setRole(ctx, roleFrameInactive);
  drawFrame(ctx, 1, 1);
  setRole(ctx, roleFrameActive);
  drawFrame(ctx, 12, 41);
  showCountLine(ctx, db);

  bool indexOrder = false;
  if (chooseSequence(ctx, db, indexOrder)) {
    const ExportFlags flags = fixExportFlags(ctx.exportOptions, indexOrder, db.useHusbandSurname);
    setRole(ctx, roleNormal);
    showStatusMessage(ctx, 27, "Exporting Data at " + timeOfDay(ctx));
    LineMarks marks(ctx);
    ExportFault fault = exportPersons(ctx, db, flags, indexOrder, *out, marks);
    if (fault == ExportFault::none) {
      setRole(ctx, roleNormal);
      showStatusMessage(ctx, 29, "Export Finished at " + timeOfDay(ctx) + "...");
      ctx.machine.waitKey();
    } else {
      // The complete lines before a read error are kept; whatever the
      // fault, the file ends at the end of a line.
      if (fault != ExportFault::exportFile) out->close();
      if (out->failed()) marks.keepWholeLines(ctx, *out);
      showFault(ctx, db, *out, fault);
    }
    resetCounters(ctx);
  }
  closingRestore(ctx);
}

}  // namespace vestrope
