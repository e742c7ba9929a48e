#include "export/export_run.h"

#include <algorithm>
#include <string>

#include "db/file_access.h"

namespace vestrope {

namespace {

platform::Fault readFault(const db::Database& db, db::FileRole role) {
  const platform::RecordFile* file = nullptr;
  switch (role) {
    case db::FileRole::name:
      file = db.nameFile;
      break;
    case db::FileRole::address:
      file = db.addressFile;
      break;
    case db::FileRole::misc:
      file = db.miscFile;
      break;
    case db::FileRole::index:
      file = db.indexFile;
      break;
    case db::FileRole::select:
      break;
  }
  return {platform::FaultKind::readError, db::specOf(role).role, {},
          file != nullptr ? file->lastErrno() : 0, {}};
}

platform::Fault writeFault(const LineSink& out) {
  return {platform::FaultKind::writeError, kExportFileRole, {}, out.lastErrno(), {}};
}

void addLine(ExportCounts& counts, const std::array<int, counter::count>& line) {
  for (std::size_t k = 0; k < counts.size(); ++k)
    counts[k] = static_cast<std::int16_t>(std::min(counts[k] + line[k], int{kCounterLimit}));
}

}  // namespace

ExportResult exportPersons(db::Database& db, const ExportFlags& flags, ExportOrder order,
                           LineSink& out, ExportObserver& observer, const ExportCounts& start) {
  MailMergeFormat mailMerge;
  return exportPersons(db, flags, order, mailMerge, out, observer, start);
}

ExportResult exportPersons(db::Database& db, const ExportFlags& flags, ExportOrder order,
                           LineFormat& format, LineSink& out, ExportObserver& observer,
                           const ExportCounts& start) {
  ExportResult result;
  result.counts = start;
  ExportLineBuilder builder(db, flags, format);
  auto put = [&](const std::string& bytes) { return bytes.empty() || out.write(bytes); };
  if (!put(format.head(builder.columns()))) {
    result.fault = writeFault(out);
    return result;
  }
  const std::int32_t n = db.personCount;
  for (std::int32_t s = 1; s <= n; ++s) {
    std::int32_t personId = s;
    if (order == ExportOrder::byIndex) {
      db::ReadResult<std::int16_t> entry = db::nextIndexEntry(db);
      if (!entry.ok) {
        result.fault = readFault(db, db::FileRole::index);
        return result;
      }
      // An entry past the end of a short INDEX file names nobody.
      personId = entry.present ? entry.record : 0;
    }
    // The next person's records are on their way while this one is built.
    if (order == ExportOrder::byId && s < n) db::prefetchPerson(db, static_cast<std::int16_t>(s + 1));
    if (db::isSelected(db, personId)) {
      db::ReadResult<db::PersonView> person =
          db::readPersonView(db, static_cast<std::int16_t>(personId));
      if (!person.ok) {
        result.fault = readFault(db, db::FileRole::name);
        return result;
      }
      // A person the NAME file does not hold has nothing to export.
      if (person.present) {
        const ExportLineBuilder::Outcome outcome = builder.build(person.record);
        if (outcome == ExportLineBuilder::Outcome::fault) {
          result.fault = readFault(db, builder.faultRole());
          return result;
        }
        if (outcome == ExportLineBuilder::Outcome::line) {
          if (!out.write(builder.lineBytes())) {
            result.fault = writeFault(out);
            return result;
          }
          addLine(result.counts, builder.lineCounts());
          observer.lineWritten(result.counts);
        }
      }
    }
    if (!observer.personDone(s)) break;
  }
  if (!put(format.tail())) {
    result.fault = writeFault(out);
    return result;
  }
  // A full disk, or a file system that reports a failed write only at the
  // close, is known before the run is reported finished.
  if (!out.finish()) result.fault = writeFault(out);
  return result;
}

}  // namespace vestrope
