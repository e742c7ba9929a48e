#pragma once

// vCard 4.0 (RFC 6350) and 3.0 (RFC 2426) text: one card from plain
// values, each property escaped as its value type asks, every line folded
// and ended with CR LF.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/database.h"
#include "db/records.h"

namespace vestrope::formats::vcard {

enum class Version { v4, v3 };

// The namespace of every UID this program makes (a version 4 UUID of its
// own, fixed for good: changing it would change every contact's identity).
inline constexpr std::string_view kUidNamespace = "3a294dfb-0751-4608-baf9-8a5b7136881c";

// "urn:uuid:" and the name-based (version 5, SHA-1) UUID of the name
// "<twelve lowercase hex digits of the database id>/<person ID>" in
// kUidNamespace: the same person of the same database has the same UID at
// every export.
std::string personUid(const db::DatabaseId& databaseId, std::int16_t personId);

// One card's values, texts in UTF-8.
struct Card {
  std::string uid;
  // The name without the title, which stands in N alone: address books
  // file and sort a contact under FN.
  std::string formattedName;
  std::string title;
  std::string givenNames;
  std::string surname;
  // The address's non-empty parts in their order; none, no ADR.
  std::vector<std::string> addressLines;
  // The telephone as the export shows it; no TEL when it holds nothing
  // but zeros and separators.
  std::string phone;
  // The NAME file's sex byte: 'M' and 'F' are written (GENDER in 4.0,
  // X-GENDER in 3.0), any other is left out.
  char sex = ' ';
  db::StoredDate birth;
  // 4.0 only.
  std::optional<db::StoredDate> anniversary;
  std::string spouseUid;
};

// The whole card, BEGIN to END, each line CR LF ended; `revision` is the
// export's time.
std::string cardText(const Card& card, Version version, std::chrono::sys_seconds revision);

// The pieces, for their own tests.

// A text value: backslash, comma, semicolon and newline escaped (3.0
// demands the semicolon's escape, 4.0 allows it).
std::string escapeText(std::string_view value);
// A 4.0 parameter value in double quotes, with RFC 6868's caret escapes
// for a newline, a double quote and the caret itself.
std::string quotedParameter(std::string_view value);
// A logical line folded into lines of at most 75 octets, each CR LF
// ended, never inside a UTF-8 sequence.
std::string foldedLine(std::string_view line);
// A stored date as 4.0 writes it (YYYYMMDD, YYYY-MM, YYYY, --MMDD, --MM,
// ---DD) or 3.0 (YYYY-MM-DD only); none when no such date can be told.
std::optional<std::string> dateValue(const db::StoredDate& date, Version version);
// "tel:" and the number's digits with "-" between its groups, an
// extension ("x12", "ext. 12") as ";ext=12"; none for a telephone that is
// no clean number (a word, a comma, a second "+"), which 4.0 writes as
// text, and for one that is not worth a TEL.
std::optional<std::string> telUri(std::string_view phone);
// Whether the telephone is worth a TEL: it holds something other than
// zeros and the blanks and marks that part a number's groups.
bool dialable(std::string_view phone);

}  // namespace vestrope::formats::vcard
