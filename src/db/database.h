#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "db/records.h"
#include "platform/files.h"
#include "shell/context.h"

namespace vestrope::db {

// The outcome of reading one record by its number.
template <class Record>
struct ReadResult {
  // False on a read error of the file.
  bool ok = true;
  // False when the record lies past the end of the file: the reference
  // that named it is taken as absent.
  bool present = false;
  Record record{};
};

// The database files of one export run and what their openers learnt.
// The files themselves are in the context's file table, which the menu
// loop closes when the command ends.
struct Database {
  platform::RecordFile* nameFile = nullptr;
  platform::RecordFile* addressFile = nullptr;
  platform::RecordFile* miscFile = nullptr;
  platform::RecordFile* indexFile = nullptr;

  // From the NAME header, kept apart from any record buffer. personCount
  // is 0 until openNameFile succeeds.
  std::int16_t personCount = 0;
  std::array<std::uint8_t, 6> databaseId{};

  // ADDRESS header. Any value but 0 is read as layout 2 (152-byte records,
  // the telephone number as text, six address parts).
  std::int16_t layoutVersion = 0;
  std::int16_t addressRecordCount = 0;
  std::int16_t miscRecordCount = 0;

  // INDEX header.
  bool useHusbandSurname = false;
  std::int32_t headerSlots = 0;
  std::int64_t nextIndexSlot = 0;

  // From loadSelection.
  std::int32_t selectedCount = 0;
  std::int32_t totalCount = 0;

  // Scratch buffer for record reads.
  std::vector<std::uint8_t> buffer;
};

// The openers show their own messages on row 25 and wait for a key on
// failure, exactly as the program always has.
bool openNameFile(Context& ctx, Database& db);
bool openAddressFile(Context& ctx, Database& db);
bool openMiscFile(Context& ctx, Database& db);
bool openIndexFile(Context& ctx, Database& db);
// allRecords: true for "1) ALL Records". Fills ctx.selectionTable.
bool loadSelection(Context& ctx, Database& db, bool allRecords);

ReadResult<PersonRecord> readPerson(Database& db, std::int16_t personId);
// Whether the open NAME file holds a record for the person, without reading it.
bool holdsPerson(const Database& db, std::int16_t personId);
ReadResult<AddressRecord> readAddress(Database& db, std::int16_t addressRef);
ReadResult<MarriageRecord> readMarriage(Database& db, std::int16_t miscRef);
ReadResult<PlaceRecord> readPlace(Database& db, std::int16_t miscRef);
// The person ID of the next INDEX entry; ok false on a read error.
ReadResult<std::int16_t> nextIndexEntry(Database& db);

bool isSelected(const Context& ctx, const Database& db, std::int32_t personId);

// The number of miscRecordTable entries for a MISC recordCount (entries 0
// to recordCount + 1); none for a count below -1 or of 32767.
std::optional<std::size_t> miscTableSize(std::int16_t recordCount);
// The 2-byte slots taken by an INDEX header of `headerLength` bytes.
std::int32_t indexHeaderSlots(int headerLength);

}  // namespace vestrope::db
