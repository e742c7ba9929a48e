#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "db/records.h"
#include "platform/machine/fault.h"
#include "platform/os/file_table.h"

namespace vestrope::db {

using platform::Fault;
using platform::FaultKind;
using platform::Result;

// The five files of a database, each with its own header.
enum class FileRole { name, address, misc, index, select };

using DatabaseId = std::array<std::uint8_t, 6>;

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

// What each opener learns from its file's header. The files are opened in
// the file table the opener is given and stay in it until it closes them;
// on a fault the opener leaves no file of its own open.
struct NameFile {
  platform::RecordFile* file = nullptr;
  std::int16_t personCount = 0;
  DatabaseId databaseId{};
};

struct AddressFile {
  platform::RecordFile* file = nullptr;
  // Any value but 0 is read as layout 2 (152-byte records, the telephone
  // number as text, six address parts).
  std::int16_t layoutVersion = 0;
  std::int16_t recordCount = 0;
};

struct MiscFile {
  platform::RecordFile* file = nullptr;
  std::int16_t recordCount = 0;
  // Entries 0 to recordCount + 1, all zero: reserved for the run, never
  // read by it.
  std::vector<std::int16_t> recordTable;
};

struct IndexFile {
  platform::RecordFile* file = nullptr;
  bool useHusbandSurname = false;
  // The 2-byte slots the header takes; entry 1 is the slot after them.
  std::int32_t headerSlots = 0;
};

// Who is to be exported: entry p above 0 selects person p. Entries 0 to
// totalCount + 1.
struct Selection {
  std::vector<std::int16_t> table;
  std::int32_t selectedCount = 0;
  std::int32_t totalCount = 0;
  // A read error part way through the flag records: the persons from there
  // on are left unselected, and the selection still stands.
  std::optional<Fault> cutShort;
};

// Told as the flag records of a SELECT work file are read.
class SelectionProgress {
 public:
  virtual ~SelectionProgress() = default;
  // The header is accepted and the table is about to be made.
  virtual void loadingTable() {}
  // `sets` flag records have been taken into the table.
  virtual void setLoaded(std::int16_t sets) { (void)sets; }
};

// The database files of one export run and what their openers learnt.
struct Database {
  platform::RecordFile* nameFile = nullptr;
  platform::RecordFile* addressFile = nullptr;
  platform::RecordFile* miscFile = nullptr;
  platform::RecordFile* indexFile = nullptr;

  // From the NAME header, kept apart from any record buffer. personCount
  // is 0 until a NAME file is taken.
  std::int16_t personCount = 0;
  DatabaseId databaseId{};

  // ADDRESS header.
  std::int16_t layoutVersion = 0;
  std::int16_t addressRecordCount = 0;
  std::int16_t miscRecordCount = 0;

  // INDEX header.
  bool useHusbandSurname = false;
  std::int32_t headerSlots = 0;
  std::int64_t nextIndexSlot = 0;

  // The selection taken last.
  std::vector<std::int16_t> selectionTable;
  std::int32_t selectedCount = 0;
  std::int32_t totalCount = 0;

  // Scratch buffer for the INDEX entries read.
  std::vector<std::uint8_t> buffer;

  void take(const NameFile& name);
  void take(const AddressFile& address);
  // The record table is not kept: the database has no use for it.
  void take(const MiscFile& misc);
  // Positions the walk at entry 1.
  void take(const IndexFile& index);
  void take(Selection&& selection);
};

// The openers take the file's name as the caller holds it (trailing blanks
// are not part of it) and never create a missing file. All but the NAME
// opener check the file against the NAME file taken into `db`.
Result<NameFile> openName(platform::FileTable& files, std::string_view name);
Result<AddressFile> openAddress(platform::FileTable& files, std::string_view name,
                                const Database& db);
Result<MiscFile> openMisc(platform::FileTable& files, std::string_view name, const Database& db);
Result<IndexFile> openIndex(platform::FileTable& files, std::string_view name, const Database& db);

// Every person of the NAME file taken into `db`: entry i is i.
Result<Selection> selectAll(const Database& db);
// The selection saved in a SELECT work file. The file is closed again
// before this returns, whatever the outcome.
Result<Selection> readSelection(platform::FileTable& files, std::string_view name,
                                const Database& db, SelectionProgress* progress = nullptr);

// Whether the open NAME file holds a record for the person, without reading it.
bool holdsPerson(const Database& db, std::int16_t personId);
// The records as views of their bytes in the open file (see
// RecordFile::view): no copy, valid while the file is open.
ReadResult<PersonView> readPersonView(Database& db, std::int16_t personId);
// Brings the person's records, and the marriage, places and address they
// name, into the processor's cache, for a read of them soon after. Reads
// nothing from the files and changes nothing.
void prefetchPerson(const Database& db, std::int16_t personId);
ReadResult<AddressView> readAddressView(Database& db, std::int16_t addressRef);
ReadResult<MarriageView> readMarriageView(Database& db, std::int16_t miscRef);
ReadResult<PlaceView> readPlaceView(Database& db, std::int16_t miscRef);
// The person ID of the next INDEX entry; ok false on a read error.
ReadResult<std::int16_t> nextIndexEntry(Database& db);

// True for an ID of 1 to personCount whose selection entry is above 0.
bool isSelected(const Database& db, std::int32_t personId);

// The number of MISC record table entries for a recordCount (entries 0
// to recordCount + 1); none for a count below -1 or of 32767.
std::optional<std::size_t> miscTableSize(std::int16_t recordCount);
// The 2-byte slots taken by an INDEX header of `headerLength` bytes.
std::int32_t indexHeaderSlots(int headerLength);

}  // namespace vestrope::db
