#pragma once

// GEDCOM 5.5.1, lineage-linked, in UTF-8: the family tree of
// gedcom_tree.h as the text every genealogy program imports. Each line
// ends in CR LF and is at most 255 bytes long, the ending included.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "db/records.h"
#include "export/export_run.h"
#include "formats/format.h"
#include "formats/gedcom_tree.h"

namespace vestrope::formats::gedcom {

struct Header {
  // The program's version, HEAD.SOUR.VERS.
  std::string_view version;
  // The export's date, HEAD.DATE.
  db::StoredDate date;
};

inline constexpr std::string_view kLineEnd = "\r\n";
inline constexpr std::size_t kMaxLine = 255;

// A stored date as GEDCOM writes it: "2 OCT 1922", "OCT 1922", "1922";
// empty when nothing is recorded. A stored date that is no date (month
// 13, 31 April, a day or month without a year, a year GEDCOM cannot
// write) is a date phrase of the stored values, "(year 1922, month 13,
// day 5)", never a date it is not.
std::string dateValue(const db::StoredDate& date);

// Appends one line of `level` and `tag` with `value`: "@" doubled, blanks
// at the ends left out, the rest of a value too long for one line on CONC
// lines below it (never inside a character, never beside a blank).
void appendLine(std::string& out, int level, std::string_view tag, std::string_view value = {});

// HEAD and the submitter record it names.
std::string headerText(const Header& header);
inline constexpr std::string_view kTrailer = "0 TRLR\r\n";

// The whole file into `out`, finished, the persons' and marriages'
// values read from `db` (the database the tree was built of) as each
// record is written. The fault of a read, or of a write (the export
// file's role); on a fault the sink is not finished.
std::optional<platform::Fault> writeGedcom(db::Database& db, const Tree& tree, const Header& header,
                                           exporting::LineSink& out);

}  // namespace vestrope::formats::gedcom

namespace vestrope::formats {

// The table's GEDCOM: the run's family tree, the living as the choices
// say, dated today; the damaged links it left out told as -v tells them.
std::unique_ptr<PersonFormat> makeGedcom(const FormatChoices& choices);

}  // namespace vestrope::formats
