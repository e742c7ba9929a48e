#include "export/export_run.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "db/file_access.h"
#include "platform/threads.h"

namespace vestrope {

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

platform::Fault writeFault(const LineSink& out) {
  return {platform::FaultKind::writeError, kExportFileRole, {}, out.lastErrno(), {}};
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

// Whether helpers can build lines over this database: every view of its
// files must read nothing and change nothing.
bool heldWhole(const platform::RecordFile* file) {
  return file == nullptr || file->wholeInMemory();
}

int helpersFor(const db::Database& db, const LineFormat& format, std::int32_t steps,
               const ExportThreads& threads) {
  if (threads.helpers == 0 || steps < threads.fewestPersons || threads.chunk <= 0) return 0;
  if (!heldWhole(db.nameFile) || !heldWhole(db.addressFile) || !heldWhole(db.miscFile)) return 0;
  if (format.copyForHelper() == nullptr) return 0;
  int wanted = threads.helpers > 0 ? threads.helpers : platform::processorsAvailable() - 1;
  wanted = std::min(wanted, ExportThreads::kMostHelpers);
  // No more helpers than there are chunks to build.
  const std::int32_t chunks = (steps + threads.chunk - 1) / threads.chunk;
  return std::max(0, std::min(wanted, chunks));
}

// Helper threads that build the lines of the steps ahead of the run, one
// chunk of steps at a time, into a ring of pieces. A piece is built once
// the run has taken the piece built a whole ring before it, so that no
// more than the ring is ever held. A step a helper could not build (a
// read fault) ends its piece: the run builds it again itself and so meets
// the fault at the same step, with the same errno, as on its own.
class Helpers {
 public:
  struct BuiltStep {
    std::uint32_t end = 0;  // where the step's line ends in the piece's bytes
    bool line = false;
    std::array<std::uint8_t, counter::count> counts{};
  };
  // Each piece on cache lines of its own: a helper filling one must not
  // slow the run reading the one before it.
  struct alignas(64) Piece {
    std::atomic<int> built{0};  // the chunk it holds, plus 1; 0 for none yet
    std::string bytes;
    std::vector<BuiltStep> steps;  // the steps built, from the chunk's first
  };

  Helpers(db::Database& db, const ExportFlags& flags, const LineFormat& format,
          const std::vector<std::int16_t>& persons, std::int32_t chunk, int count)
      : db_(db),
        persons_(persons),
        chunk_(chunk),
        chunks_(static_cast<int>((static_cast<std::int32_t>(persons.size()) + chunk - 1) / chunk)),
        pieces_(static_cast<std::size_t>(2 * count)) {
    // Everything a helper writes to is made here, so that the helpers
    // allocate nothing while they build.
    for (Piece& piece : pieces_) {
      piece.bytes.reserve(static_cast<std::size_t>(chunk) * kLineRoom);
      piece.steps.reserve(static_cast<std::size_t>(chunk));
    }
    for (int i = 0; i < count; ++i) {
      formats_.push_back(format.copyForHelper());
      builders_.push_back(std::make_unique<ExportLineBuilder>(db, flags, *formats_.back()));
    }
    // A helper that cannot be started leaves its share to the others and
    // to the run, which builds every chunk nobody has taken.
    threads_.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
      try {
        threads_.push_back(
            platform::startWorker([this, i] { work(*builders_[static_cast<std::size_t>(i)]); }));
      } catch (const std::system_error&) {
        break;
      }
    }
  }
  Helpers(const Helpers&) = delete;
  Helpers& operator=(const Helpers&) = delete;

  ~Helpers() {
    stop_.store(true);
    wake(helpersWait_, room_);
    for (std::thread& thread : threads_) thread.join();
  }

  // Chunk `c`: null when nobody has taken it yet, which the run then
  // takes and builds itself, straight into its sink; otherwise its piece,
  // once built. While a helper builds it, the run builds a chunk ahead
  // into a piece of its own, when there is one to take and room for it,
  // so that with few helpers the run does its share of the building.
  const Piece* take(int c, ExportLineBuilder& builder) {
    Piece& piece = pieces_[static_cast<std::size_t>(c) % pieces_.size()];
    auto ready = [&] { return piece.built.load() == c + 1; };
    const auto ring = static_cast<int>(pieces_.size());
    for (;;) {
      int next = next_.load();
      if (next == c && next_.compare_exchange_strong(next, c + 1)) return nullptr;
      if (ready()) return &piece;
      if (next > c && next < chunks_ && next < c + ring &&
          next_.compare_exchange_strong(next, next + 1)) {
        buildInto(builder, next);
        continue;
      }
      waitFor(runWaits_, ready_, kRunLooksFor, ready);
      return &piece;
    }
  }
  // The run is done with chunk `c`: its piece may hold another. Sleeping
  // helpers are woken half a ring at a time, since every wake costs the
  // run a system call.
  void release(int c) {
    released_.store(c + 1);
    if ((c + 1) % std::max<int>(1, static_cast<int>(pieces_.size()) / 2) == 0)
      wake(helpersWait_, room_);
  }

 private:
  void work(ExportLineBuilder& builder) {
    const auto ring = static_cast<int>(pieces_.size());
    for (;;) {
      const int c = next_.fetch_add(1, std::memory_order_relaxed);
      if (c >= chunks_) return;
      waitFor(helpersWait_, room_, std::chrono::microseconds{0},
              [&] { return stop_.load() || c < released_.load() + ring; });
      if (stop_.load()) return;
      buildInto(builder, c);
      wake(runWaits_, ready_);
    }
  }

  // Whatever becomes of the building, the piece is handed over with the
  // steps it holds; the run builds the others itself.
  void buildInto(ExportLineBuilder& builder, int c) {
    Piece& piece = pieces_[static_cast<std::size_t>(c) % pieces_.size()];
    try {
      build(builder, piece, c);
    } catch (const std::bad_alloc&) {
    }
    piece.built.store(c + 1);
  }

  void build(ExportLineBuilder& builder, Piece& piece, int c) {
    piece.bytes.clear();
    piece.steps.clear();
    const std::size_t first = static_cast<std::size_t>(c) * static_cast<std::size_t>(chunk_);
    const std::size_t last = std::min(first + static_cast<std::size_t>(chunk_), persons_.size());
    db::FileRole role = db::FileRole::name;
    for (std::size_t at = first; at < last; ++at) {
      if (stop_.load(std::memory_order_relaxed)) return;
      if (at + 1 < last) db::prefetchPerson(db_, persons_[at + 1]);
      BuiltStep step;
      const Step outcome = buildStep(db_, builder, persons_[at], role);
      if (outcome == Step::fault) return;
      if (outcome == Step::line) {
        const std::array<int, counter::count>& counts = builder.lineCounts();
        for (std::size_t k = 0; k < counts.size(); ++k) {
          // Counts that do not fit are left to the run.
          if (counts[k] < 0 || counts[k] > 255) return;
          step.counts[k] = static_cast<std::uint8_t>(counts[k]);
        }
        const std::string_view line = builder.lineBytes();
        if (piece.bytes.size() + line.size() > std::numeric_limits<std::uint32_t>::max()) return;
        piece.bytes.append(line);
        step.line = true;
      }
      step.end = static_cast<std::uint32_t>(piece.bytes.size());
      piece.steps.push_back(step);
    }
  }

  db::Database& db_;
  const std::vector<std::int16_t>& persons_;
  const std::int32_t chunk_;
  const int chunks_;
  std::vector<Piece> pieces_;
  std::vector<std::unique_ptr<LineFormat>> formats_;
  std::vector<std::unique_ptr<ExportLineBuilder>> builders_;
  // A thread that finds nothing to do may look again for a while, then
  // sleeps until it is woken. The run looks again for a short while: the
  // piece it waits for is being built, and a sleeping thread takes long to
  // wake. A helper sleeps at once: it is ahead of the run, and a thread
  // that looks again and again takes from the others' processors what
  // they share. The counts of sleepers let the thread that changes what
  // they wait for skip the wake when nobody sleeps.
  template <class Ready>
  void waitFor(std::atomic<int>& sleepers, std::condition_variable& woken,
               std::chrono::microseconds looksFor, Ready ready) {
    if (ready()) return;
    if (looksFor.count() > 0) {
      const auto until = std::chrono::steady_clock::now() + looksFor;
      for (int looks = 1;; ++looks) {
        pause();
        if (ready()) return;
        if (looks % 64 == 0 && std::chrono::steady_clock::now() > until) break;
      }
    }
    std::unique_lock<std::mutex> lock(mutex_);
    sleepers.fetch_add(1);
    woken.wait(lock, ready);
    sleepers.fetch_sub(1);
  }
  static void pause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#else
    std::this_thread::yield();
#endif
  }
  void wake(const std::atomic<int>& sleepers, std::condition_variable& woken) {
    if (sleepers.load() == 0) return;
    { std::lock_guard<std::mutex> lock(mutex_); }
    woken.notify_all();
  }

  static constexpr std::chrono::microseconds kRunLooksFor{50};
  // The bytes a piece holds room for at first, a step: a line of every
  // column is some 150 bytes; a piece with longer lines grows.
  static constexpr std::size_t kLineRoom = 192;

  alignas(64) std::atomic<int> next_{0};
  alignas(64) std::atomic<int> released_{0};
  alignas(64) std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::condition_variable ready_;
  std::condition_variable room_;
  std::atomic<int> runWaits_{0};
  std::atomic<int> helpersWait_{0};
  std::vector<std::thread> threads_;
};

}  // namespace

ExportResult exportPersons(db::Database& db, const ExportFlags& flags, ExportOrder order,
                           LineSink& out, ExportObserver& observer, const ExportCounts& start,
                           const ExportThreads& threads) {
  MailMergeFormat mailMerge;
  return exportPersons(db, flags, order, mailMerge, out, observer, start, threads);
}

ExportResult exportPersons(db::Database& db, const ExportFlags& flags, ExportOrder order,
                           LineFormat& format, LineSink& out, ExportObserver& observer,
                           const ExportCounts& start, const ExportThreads& threads) {
  ExportResult result;
  result.counts = start;
  ExportLineBuilder builder(db, flags, format);
  auto put = [&](const std::string& bytes) { return bytes.empty() || out.write(bytes); };
  if (!put(format.head(builder.columns()))) {
    result.fault = writeFault(out);
    return result;
  }
  // The person of every step, up to the first INDEX entry that cannot be
  // read; the run meets that fault when it comes to its step.
  std::optional<platform::Fault> indexFault;
  const std::vector<std::int16_t> persons = runOrder(db, order, indexFault);
  const auto built = static_cast<std::int32_t>(persons.size());

  const int helperCount = helpersFor(db, format, built, threads);
  std::optional<Helpers> helpers;
  if (helperCount > 0) helpers.emplace(db, flags, format, persons, threads.chunk, helperCount);
  const std::int32_t chunk = helpers ? threads.chunk : std::max(built, 1);

  // A line to the sink, counted and told to the observer; false when the
  // sink did not take it.
  auto emit = [&](std::string_view line, const auto& counts) {
    if (!out.write(line)) return false;
    addLine(result.counts, counts);
    observer.lineWritten(result.counts);
    return true;
  };
  bool stopped = false;
  for (std::int32_t first = 1; first <= built && !stopped; first += chunk) {
    const int c = (first - 1) / chunk;
    const Helpers::Piece* piece = helpers ? helpers->take(c, builder) : nullptr;
    const std::int32_t last = std::min(first + chunk - 1, built);
    for (std::int32_t s = first; s <= last; ++s) {
      const auto inPiece = static_cast<std::size_t>(s - first);
      if (piece != nullptr && inPiece < piece->steps.size()) {
        const Helpers::BuiltStep& step = piece->steps[inPiece];
        const std::uint32_t begin = inPiece == 0 ? 0 : piece->steps[inPiece - 1].end;
        if (step.line &&
            !emit(std::string_view(piece->bytes).substr(begin, step.end - begin), step.counts)) {
          result.fault = writeFault(out);
          return result;
        }
      } else {
        // The next person's records are on their way while this one is built.
        if (s < built) db::prefetchPerson(db, persons[static_cast<std::size_t>(s)]);
        db::FileRole role = db::FileRole::name;
        const Step outcome = buildStep(db, builder, persons[static_cast<std::size_t>(s - 1)], role);
        if (outcome == Step::fault) {
          result.fault = readFault(db, role);
          return result;
        }
        if (outcome == Step::line && !emit(builder.lineBytes(), builder.lineCounts())) {
          result.fault = writeFault(out);
          return result;
        }
      }
      if (!observer.personDone(s)) {
        stopped = true;
        break;
      }
    }
    if (helpers) helpers->release(c);
  }
  if (!stopped && indexFault) {
    result.fault = indexFault;
    return result;
  }
  helpers.reset();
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
