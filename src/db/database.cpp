/*
 * Defines the Context-taking openers and several record readers without touching a file: the bool
 * functions return false, and the readers return a default ReadResult, whose ok is true and
 * present false, so callers see an absent record, not a read error.
 */
#include "db/database.h"

namespace vestrope::db {

bool openNameFile(Context&, Database&) { return false; }
bool openAddressFile(Context&, Database&) { return false; }
bool openMiscFile(Context&, Database&) { return false; }
bool openIndexFile(Context&, Database&) { return false; }
bool loadSelection(Context&, Database&, bool) { return false; }
ReadResult<PersonRecord> readPerson(Database&, std::int16_t) { return {}; }
ReadResult<AddressRecord> readAddress(Database&, std::int16_t) { return {}; }
ReadResult<MarriageRecord> readMarriage(Database&, std::int16_t) { return {}; }
ReadResult<PlaceRecord> readPlace(Database&, std::int16_t) { return {}; }
ReadResult<std::int16_t> nextIndexEntry(Database&) { return {}; }
bool isSelected(const Context&, const Database&, std::int32_t) { return false; }

}  // namespace vestrope::db
