#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "db/database.h"
#include "export/export_line.h"
#include "platform/machine/fault.h"

namespace vestrope::exporting {

// Where the lines of a run go.
class LineSink {
 public:
  virtual ~LineSink() = default;
  // One whole line, CR LF included; the fault, with the errno of the
  // failed write (0 when the sink has none), when it could not be written.
  virtual platform::WriteStatus write(std::string_view line) = 0;
  // After the last line: the fault when what was written did not all
  // arrive.
  virtual platform::WriteStatus finish() { return platform::WriteStatus::done(); }
};

// Told how the run goes; the default hears nothing and never stops it.
class ExportObserver {
 public:
  virtual ~ExportObserver() = default;
  // A line went to the sink; `counts` include it.
  virtual void lineWritten(const ExportCounts& counts) { (void)counts; }
  // Step `step` (1 to N, the position in the order) is done. Returning
  // false ends the run after it, as if it were the last.
  virtual bool personDone(std::int32_t step) {
    (void)step;
    return true;
  }
};

enum class ExportOrder { byId, byIndex };

// The role of a fault of the export file itself (a write or its finish);
// the database files' faults carry their own ("NAME", "MISC", ...).
inline constexpr std::string_view kExportFileRole = "export";

// The export file's fault of a failed write or finish, with its errno.
inline platform::Fault exportFileFault(const platform::WriteStatus& written) {
  return {platform::FaultKind::writeError, kExportFileRole, {}, written.err(), {}};
}

struct ExportResult {
  // The counts of the lines the sink took.
  ExportCounts counts{};
  // The read or write fault that stopped the run, with the role of its
  // file and its errno; the file name is left to the caller, who holds it.
  // Memory that could not be had is a noMemory fault of the export file's
  // role. On a fault the sink is not finished.
  std::optional<platform::Fault> fault;
};

// The read fault of a database file, with the role of the file and its
// errno; the file name is left to the caller.
platform::Fault readFault(const db::Database& db, db::FileRole role);

// The person of every step of a run (1 to personCount): the step itself
// in ID order, the INDEX file's entries (0 for an entry past its end) in
// index order, up to the first entry that cannot be read, whose fault is
// then in `indexFault`.
std::vector<std::int16_t> runOrder(db::Database& db, ExportOrder order,
                                   std::optional<platform::Fault>& indexFault);

// Every selected person of the database, in ID order or in the order of
// the INDEX file (taken into `db`, positioned at its first entry, and
// read to the last entry the run needs before the first line), into
// `out`: one line per person or couple, CR LF ended. The counts go on
// from `start`.
ExportResult exportPersons(db::Database& db, const ExportFlags& flags, ExportOrder order,
                           LineSink& out, ExportObserver& observer, const ExportCounts& start = {});
// The same in another format: its head goes to `out` before the first
// line and its tail after the last, before the sink is finished.
ExportResult exportPersons(db::Database& db, const ExportFlags& flags, ExportOrder order,
                           LineFormat& format, LineSink& out, ExportObserver& observer,
                           const ExportCounts& start = {});

}  // namespace vestrope::exporting
