#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "db/database.h"
#include "db/records.h"
#include "export/export_columns.h"

namespace vestrope::exporting {

// The seven switches of one export run, fixed before its loop starts.
struct ExportFlags {
  bool withParentIds = false;
  bool withLifeDates = false;
  bool withPlaces = false;
  bool withMarriage = false;
  bool withAddress = false;
  bool husbandSurname = false;
  bool combineCouples = false;
};

// The flags from the export options; in index order the INDEX header's
// surname bit stands in for option 6.
ExportFlags fixExportFlags(std::int16_t exportOptions, bool indexOrder, bool useHusbandSurname);

// The ten export counters. Counter k stands beside option k of the
// options box; only lines, places, marriages and addresses are counted,
// the others stay 0.
namespace counter {
enum Index : std::size_t {
  lines,
  parentIds,
  lifeDates,
  places,
  marriages,
  addresses,
  husbandSurname,
  couples,
  spare8,
  spare9,
  count
};
}  // namespace counter

using ExportCounts = std::array<std::int16_t, counter::count>;

// A counter stops at the largest 16-bit value.
inline constexpr std::int16_t kCounterLimit = 32767;

// What a line's title depends on.
struct TitleFacts {
  char sex = ' ';
  // The person has a marriage the MISC file holds.
  bool married = false;
  bool keepsOwnSurname = false;
  bool husbandSurname = false;
  // The line is the couple line of the person and the spouse.
  bool coupleLine = false;
};

// "Mr. & Mrs.", "Mr.", "Miss", "Mrs.", "Ms." or empty.
std::string_view titleText(const TitleFacts& facts);

// A person's most recent marriage (the one the NAME record names) and the
// spouse it names.
struct MostRecentMarriage {
  bool married = false;
  bool divorced = false;
  // 0 when there is none, or when the NAME file holds no such person.
  std::int16_t spouseId = 0;
  db::MarriageView marriage;
};

// A reference past the end of the MISC file is no marriage at all, and a
// spouse the NAME file does not hold is no spouse; false on a read error.
bool findMostRecentMarriage(db::Database& db, const db::PersonView& person,
                            MostRecentMarriage& found);

// Turns one person into one line of the export, or into nothing when the
// person is folded into the spouse's couple line. The columns go to a
// format: F4's own, called as the final class it is, so that its columns
// are built inline, unless another is given, which is called through its
// interface.
class ExportLineBuilder {
 public:
  ExportLineBuilder(db::Database& db, const ExportFlags& flags);
  // `format` must outlive the builder.
  ExportLineBuilder(db::Database& db, const ExportFlags& flags, LineFormat& format);
  ExportLineBuilder(const ExportLineBuilder&) = delete;
  ExportLineBuilder& operator=(const ExportLineBuilder&) = delete;

  enum class Outcome { line, folded, fault };

  // Builds the person's line, line end included, into lineBytes(); on a
  // fault faultRole() names the database file that failed. What the line
  // counts is in lineCounts() until the next build, so that a line that
  // never reaches its file can be left uncounted.
  Outcome build(const db::PersonView& person);
  std::string_view lineBytes() const {
    return other_ == nullptr ? mailMerge_.lineBytes() : other_->lineBytes();
  }
  std::string line() const { return std::string(lineBytes()); }
  const std::array<int, counter::count>& lineCounts() const { return pending_; }
  db::FileRole faultRole() const { return faultRole_; }

  // The columns every line of a run with these flags has, in their order.
  std::vector<Column> columns() const;

 private:
  // Every member that writes columns does so into `Sink`: F4's format,
  // or any ColumnSink.
  template <class Sink>
  Outcome buildInto(Sink& sink, const db::PersonView& person);
  template <class Sink>
  void writeIds(Sink& sink, const db::PersonView& person, std::int16_t spouseId);
  template <class Sink>
  bool writePersonColumns(Sink& sink, const db::PersonView& person, bool spouse);
  template <class Sink>
  void writeEmptyPersonColumns(Sink& sink);
  template <class Sink>
  bool writeMarriageColumns(Sink& sink, const MostRecentMarriage& spouse);
  template <class Sink>
  bool writeAddressColumns(Sink& sink, const db::PersonView& person, std::int16_t coupleAddressRef);
  template <class Sink>
  void workText(Sink& sink, Column column, std::string_view value);
  template <class Sink>
  void place(Sink& sink, Column column, std::string_view value);
  template <class Sink>
  void date(Sink& sink, Column column, const db::StoredDate& value);

  void count(counter::Index k) { ++pending_[k]; }
  Outcome failed(db::FileRole role);

  db::Database& db_;
  ExportFlags flags_;
  bool layout2_;
  MailMergeFormat mailMerge_;
  // The format given in place of F4's own, or null.
  LineFormat* other_ = nullptr;
  std::array<int, counter::count> pending_{};
  db::FileRole faultRole_ = db::FileRole::name;
};

}  // namespace vestrope::exporting
