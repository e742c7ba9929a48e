#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "db/database.h"
#include "db/records.h"
#include "platform/files.h"
#include "ui/context.h"

namespace vestrope {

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

// What stopped a line or the run: a read error of one of the database
// files, or a write error of the export file.
enum class ExportFault { none, nameFile, addressFile, miscFile, indexFile, exportFile };

// Adds `amount` to export counter k and repaints it beside option k of the
// options box (row 14+k, columns 43 to 47). A counter stops at 32767.
void bumpCounter(Context& ctx, int k, int amount = 1);
// Sets export counter k back to `value` (a count of lines that never
// reached the file is taken back); 0 shows as blanks again.
void setCounter(Context& ctx, int k, std::int16_t value);
void paintCounter(Context& ctx, int k);

// Turns one person into one line of the MailMerge export file, or into
// nothing when the person is folded into the spouse's couple line.
class ExportLineWriter {
 public:
  ExportLineWriter(Context& ctx, db::Database& db, const ExportFlags& flags);

  enum class Outcome { line, folded, fault };

  // Builds the person's line, CR LF included, into line(); on a fault
  // fault() names the file that failed. The line's counts are held back
  // until countLine(), so that a line that is not written is not counted.
  Outcome buildExportLine(const db::PersonRecord& person);
  void countLine();
  const std::string& line() const { return line_; }
  ExportFault fault() const { return fault_; }

  // buildExportLine, and for a line its writing to `out` and countLine().
  ExportFault writeExportLine(const db::PersonRecord& person, platform::TextWriter& out);

 private:
  void number(std::int16_t value);
  void text(std::string_view value);
  void workText(std::string_view value);
  void date(const db::StoredDate& value);
  bool writePersonColumns(const db::PersonRecord& person);
  void writeEmptyPersonColumns();
  bool writeAddressColumns(const db::PersonRecord& person, std::int16_t coupleAddressRef);
  void count(int k) { ++pending_[static_cast<std::size_t>(k)]; }
  Outcome failed(ExportFault fault);

  Context& ctx_;
  db::Database& db_;
  ExportFlags flags_;
  bool layout2_;
  std::string line_;
  std::array<int, 10> pending_{};
  ExportFault fault_ = ExportFault::none;
};

}  // namespace vestrope
