#include "export/export_run.h"

#include <algorithm>
#include <cerrno>
#include <new>
#include <string>
#include <vector>

#include "db/file_access.h"

namespace vestrope::exporting {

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
  return {platform::FaultKind::readError,
          db::specOf(role).role,
          {},
          file != nullptr ? file->lastErrno() : 0,
          {}};
}

std::vector<std::int16_t> runOrder(db::Database& db, ExportOrder order,
                                   std::optional<platform::Fault>& indexFault) {
  const std::int32_t n = std::max<std::int32_t>(db.personCount, 0);
  std::vector<std::int16_t> persons;
  persons.reserve(static_cast<std::size_t>(n));
  for (std::int32_t s = 1; s <= n; ++s) {
    if (order == ExportOrder::byId) {
      persons.push_back(static_cast<std::int16_t>(s));
      continue;
    }
    db::ReadResult<std::int16_t> entry = db::nextIndexEntry(db);
    if (!entry.ok) {
      indexFault = readFault(db, db::FileRole::index);
      break;
    }
    // An entry past the end of a short INDEX file names nobody.
    persons.push_back(entry.present ? entry.record : 0);
  }
  return persons;
}

namespace {

platform::Fault noMemory() {
  return {platform::FaultKind::noMemory, kExportFileRole, {}, ENOMEM, {}};
}

template <class Counts>
void addLine(ExportCounts& counts, const Counts& line) {
  for (std::size_t k = 0; k < counts.size(); ++k)
    counts[k] = static_cast<std::int16_t>(std::min(counts[k] + int{line[k]}, int{kCounterLimit}));
}

enum class Step { nothing, line, fault };

// The person of one step: a line in the builder, nothing (not selected,
// not in the NAME file, or folded into the spouse's line) or a fault,
// whose file is in `role`.
Step buildStep(db::Database& db, ExportLineBuilder& builder, std::int16_t personId,
               db::FileRole& role) {
  if (!db::isSelected(db, personId)) return Step::nothing;
  db::ReadResult<db::PersonView> person = db::readPersonView(db, personId);
  if (!person.ok) {
    role = db::FileRole::name;
    return Step::fault;
  }
  // A person the NAME file does not hold has nothing to export.
  if (!person.present) return Step::nothing;
  switch (builder.build(person.record)) {
    case ExportLineBuilder::Outcome::line:
      return Step::line;
    case ExportLineBuilder::Outcome::folded:
      return Step::nothing;
    case ExportLineBuilder::Outcome::fault:
      role = builder.faultRole();
      return Step::fault;
  }
  return Step::nothing;
}

// A run over a builder, F4's own or one of another format; a failed
// allocation leaves it as a std::bad_alloc.
ExportResult run(db::Database& db, ExportOrder order, ExportLineBuilder& builder,
                 LineFormat* format, LineSink& out, ExportObserver& observer,
                 const ExportCounts& start) {
  ExportResult result;
  result.counts = start;
  auto put = [&](const std::string& bytes) {
    return bytes.empty() ? platform::WriteStatus::done() : out.write(bytes);
  };
  if (format != nullptr) {
    if (platform::WriteStatus written = put(format->head(builder.columns())); !written) {
      result.fault = exportFileFault(written);
      return result;
    }
  }
  // The person of every step, up to the first INDEX entry that cannot be
  // read; the run meets that fault when it comes to its step.
  std::optional<platform::Fault> indexFault;
  const std::vector<std::int16_t> persons = runOrder(db, order, indexFault);
  const auto built = static_cast<std::int32_t>(persons.size());

  for (std::int32_t s = 1; s <= built; ++s) {
    // The next person's records are on their way while this one is built.
    if (s < built) db::prefetchPerson(db, persons[static_cast<std::size_t>(s)]);
    db::FileRole role = db::FileRole::name;
    const Step outcome = buildStep(db, builder, persons[static_cast<std::size_t>(s - 1)], role);
    if (outcome == Step::fault) {
      result.fault = readFault(db, role);
      return result;
    }
    if (outcome == Step::line) {
      if (platform::WriteStatus written = out.write(builder.lineBytes()); !written) {
        result.fault = exportFileFault(written);
        return result;
      }
      addLine(result.counts, builder.lineCounts());
      observer.lineWritten(result.counts);
    }
    if (!observer.personDone(s)) {
      indexFault.reset();
      break;
    }
  }
  if (indexFault) {
    result.fault = indexFault;
    return result;
  }
  if (format != nullptr) {
    if (platform::WriteStatus written = put(format->tail()); !written) {
      result.fault = exportFileFault(written);
      return result;
    }
  }
  // A full disk, or a file system that reports a failed write only at the
  // close, is known before the run is reported finished.
  if (platform::WriteStatus finished = out.finish(); !finished)
    result.fault = exportFileFault(finished);
  return result;
}

// What the observer was told last, so that a run cut short by a failed
// allocation still gives the counts of the lines the sink took.
class CountingObserver final : public ExportObserver {
 public:
  CountingObserver(ExportObserver& inner, const ExportCounts& start)
      : counts(start), inner_(inner) {}
  void lineWritten(const ExportCounts& now) override {
    counts = now;
    inner_.lineWritten(now);
  }
  bool personDone(std::int32_t step) override { return inner_.personDone(step); }

  ExportCounts counts;

 private:
  ExportObserver& inner_;
};

// Memory that cannot be had stops the run as a failed write would: the
// sink keeps the whole lines it took, and is not finished.
template <class Build>
ExportResult guarded(ExportObserver& observer, const ExportCounts& start, Build build) {
  CountingObserver counting(observer, start);
  try {
    return build(counting);
  } catch (const std::bad_alloc&) {
    return {counting.counts, noMemory()};
  }
}

}  // namespace

ExportResult exportPersons(db::Database& db, const ExportFlags& flags, ExportOrder order,
                           LineSink& out, ExportObserver& observer, const ExportCounts& start) {
  return guarded(observer, start, [&](ExportObserver& counting) {
    ExportLineBuilder builder(db, flags);
    return run(db, order, builder, nullptr, out, counting, start);
  });
}

ExportResult exportPersons(db::Database& db, const ExportFlags& flags, ExportOrder order,
                           LineFormat& format, LineSink& out, ExportObserver& observer,
                           const ExportCounts& start) {
  return guarded(observer, start, [&](ExportObserver& counting) {
    ExportLineBuilder builder(db, flags, format);
    return run(db, order, builder, &format, out, counting, start);
  });
}

}  // namespace vestrope::exporting
