// Runs the database openers and readers over damaged files.
//
// The input holds the five files in the order NAME, ADDRESS, MISC, INDEX,
// SELECT work file, each as a 2-byte little-endian length and that many
// bytes (cut short where the input ends). A final byte chooses all or
// selected records and, in its upper bits, the export options with which
// the lines of the first persons are built; the bytes after it are 2-byte
// references to read (the first 64 of them).

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "commands/database_messages.h"
#include "db/database.h"
#include "export/export_line.h"
#include "export/export_run.h"
#include "platform/fake/fake_machine.h"
#include "support/db_builder.h"
#include "support/sample_state.h"
#include "ui/context.h"

namespace {

using namespace vestrope;

struct Input {
  const std::uint8_t* data;
  std::size_t size;

  std::size_t take(std::size_t n) {
    n = std::min(n, size);
    data += n;
    size -= n;
    return n;
  }
  std::vector<std::uint8_t> chunk() {
    std::size_t length = 0;
    if (size >= 2) length = data[0] | std::size_t{data[1]} << 8;
    take(2);
    const std::uint8_t* start = data;
    return {start, start + take(length)};
  }
};

void check(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "broken: %s\n", what);
    std::abort();
  }
}

const std::filesystem::path& workDirectory() {
  // Every input rewrites the files; in memory that costs a fraction of
  // what a disk's journal makes of it.
  static const support::TempDir dir(::access("/dev/shm", W_OK) == 0
                                        ? std::filesystem::path("/dev/shm")
                                        : std::filesystem::temp_directory_path());
  return dir.path();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  workDirectory();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Input in{data, size};
  const std::filesystem::path& dir = workDirectory();
  const char* names[] = {testdb::kNameFile, testdb::kAddressFile, testdb::kMiscFile,
                         testdb::kIndexFile, testdb::kSelectFile};
  for (const char* name : names) {
    std::vector<std::uint8_t> bytes = in.chunk();
    // An empty chunk stands for a missing file.
    if (bytes.empty())
      std::filesystem::remove(dir / name);
    else
      check(testdb::writeFile(dir / name, bytes), "write");
  }
  bool allRecords = in.size > 0 && (in.data[0] & 1) != 0;
  const auto exportOptions = static_cast<std::int16_t>(in.size > 0 ? in.data[0] >> 1 : 0);
  in.take(1);

  platform::FakeMachine machine;
  machine.type(std::string(16, 'x'));
  ui::Context ctx(machine, support::sampleSuiteState(), {}, dir);
  ui::initialiseWorkingValues(ctx);
  ctx.screen.moveCursor(25, 79);
  ctx.screen.write("..");
  db::Database database;

  commands::openNameFile(ctx, database);
  commands::openAddressFile(ctx, database);
  commands::openMiscFile(ctx, database);
  bool loaded = commands::loadSelection(ctx, database, allRecords);
  if (loaded && allRecords)
    check(ctx.selectionTable.size() == std::size_t(database.totalCount) + 2, "table");
  if (commands::openIndexFile(ctx, database)) {
    for (int k = 0; k < database.personCount; ++k) {
      auto entry = db::nextIndexEntry(database);
      check(entry.ok, "index read");
      db::isSelected(database, entry.record);
    }
  }
  // Every opener waits for one key at most.
  check(machine.keysLeft() >= 16 - 5, "key waits");
  check(ctx.screen.text(25, 79, 2) == "..", "columns 79 and 80 of row 25");
  check(ctx.miscRecordTable.size() >= 1, "misc table");

  // The run over the first persons, as the export makes it. A text column
  // carries its stored bytes unchanged, CR and LF among them, and a line
  // is never wrapped, so a line may hold a name's own CR LF: what the run
  // promises is that each line it hands on ends in CR LF and is counted
  // once, that the counts never go down, and that it reports the counts of
  // the lines the sink took.
  if (loaded && database.nameFile && database.addressFile && database.miscFile) {
    struct Lines : exporting::LineSink {
      std::int32_t written = 0;
      vestrope::platform::WriteStatus write(std::string_view line) override {
        check(line.ends_with("\r\n"), "a line ends in CR LF");
        ++written;
        return vestrope::platform::WriteStatus::done();
      }
    } lines;
    struct FirstPersons : exporting::ExportObserver {
      explicit FirstPersons(const Lines& l) : lines(l) {}
      const Lines& lines;
      exporting::ExportCounts last{};
      void lineWritten(const exporting::ExportCounts& counts) override {
        check(counts[exporting::counter::lines] ==
                  std::min<std::int32_t>(lines.written, exporting::kCounterLimit),
              "a line counted once");
        for (std::size_t k = 0; k < counts.size(); ++k) check(counts[k] >= last[k], "counts");
        last = counts;
      }
      bool personDone(std::int32_t step) override { return step < 64; }
    } observer(lines);
    const exporting::ExportResult result =
        exporting::exportPersons(database, exporting::fixExportFlags(exportOptions, false, false),
                                 exporting::ExportOrder::byId, lines, observer);
    check(result.counts == observer.last, "the counts of the run");
  }

  // A few references are enough to reach every reader; more only slow the run.
  for (int reads = 0; reads < 64 && in.size >= 2; ++reads) {
    auto ref = static_cast<std::int16_t>(in.data[0] | in.data[1] << 8);
    in.take(2);
    auto person = db::readPersonView(database, ref);
    db::readMarriageView(database, person.record.marriageRef);
    db::readPlaceView(database, person.record.placesRef);
    db::readAddressView(database, person.record.addressRef);
    auto marriage = db::readMarriageView(database, ref);
    db::readPlaceView(database, marriage.record.marriagePlaceRef);
    db::readAddressView(database, marriage.record.coupleAddressRef);
    db::isSelected(database, ref);
  }
  return 0;
}
