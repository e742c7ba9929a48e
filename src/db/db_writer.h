#pragma once

// Writes database files (NAME, ADDRESS, MISC, INDEX, SELECT work file)
// from plain data: the demo database is made with it, and so are the
// tests' databases. Every file comes out as bytes first, so that a caller
// can change any header or record before it writes the file.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/records.h"

namespace vestrope::db::write {

using Bytes = std::vector<std::uint8_t>;
using DatabaseId = std::array<std::uint8_t, 6>;

inline constexpr DatabaseId kDefaultDatabaseId{0x21, 0x43, 0x65, 0x87, 0xA9, 0xCB};

struct Person {
  std::int16_t id = 0;  // stored in record id + 1
  std::string surname{};
  std::string givenNames{};
  char sex = 'M';  // 'M', 'F', or anything else for not recorded
  db::StoredDate birth{};
  db::StoredDate death{};
  std::int16_t parent1Id = 0;
  std::int16_t parent2Id = 0;
  std::int16_t placesRef = 0;    // MISC: birth and death place
  std::int16_t marriageRef = 0;  // MISC: most recent marriage
  std::int16_t addressRef = 0;   // ADDRESS: own address
  bool keepsOwnSurname = false;
};

struct Marriage {
  std::int16_t ref = 0;  // MISC record number
  std::int16_t partner1Id = 0;
  std::int16_t partner2Id = 0;
  std::int16_t coupleAddressRef = 0;
  db::StoredDate date{};
  std::int16_t marriagePlaceRef = 0;
  std::string status{};  // "Divorced" marks a dissolved marriage
};

struct Place {
  std::int16_t ref = 0;  // MISC record number
  std::string place1{};
  std::string place2{};
};

// Layout 1 writes the three phone groups and parts 1 to 5; layout 2 the
// phone text and parts 1 to 6. Texts are blank-padded or cut to width.
struct Address {
  std::int16_t ref = 0;  // ADDRESS record number
  db::StoredDate date{};
  std::int16_t phoneArea = 0;
  std::int16_t phoneExchange = 0;
  std::int16_t phoneLine = 0;
  std::string phoneText{};
  std::array<std::string, 6> parts{};
};

struct Contents {
  DatabaseId databaseId = kDefaultDatabaseId;
  std::vector<Person> persons{};
  std::vector<Marriage> marriages{};
  std::vector<Place> places{};
  std::vector<Address> addresses{};
  // INDEX file: person IDs in index order.
  std::vector<std::int16_t> index{};
  bool useHusbandSurname = false;
  // SELECT work file: the IDs whose flag is set.
  std::vector<std::int16_t> selected{};

  // Header counts; unset, they follow from the data (highest ID or ref).
  std::optional<std::int16_t> personCount{};
  std::optional<std::int16_t> addressRecordCount{};
  std::optional<std::int16_t> miscRecordCount{};

  std::int16_t highestPersonId() const;
  std::int16_t namePersonCount() const { return personCount.value_or(highestPersonId()); }
};

struct IndexOptions {
  char fileType = 'X';
  // Header byte 1 without the husband-surname bit (taken from the database).
  std::uint8_t headerLength = 28;
  std::optional<std::int16_t> personCount{};           // default: the NAME header's
  std::optional<DatabaseId> databaseId{};              // default: the database's
  std::optional<std::vector<std::int16_t>> entries{};  // default: the index
};

struct SelectOptions {
  char fileType = 'W';
  std::uint8_t formatCode = 5;
  std::uint8_t flagRecordOffset = 0;
  std::optional<std::int16_t> personCount{};     // default: the NAME header's
  std::optional<DatabaseId> databaseId{};        // default: the database's
  std::optional<std::int16_t> selectedCount1{};  // default: the number selected
  std::int16_t selectedCount2 = 0;
  // One byte per person from person 1 on, in place of `selected`.
  std::optional<Bytes> flags{};
  // Flag records written; default: as many as the person count needs.
  std::optional<int> flagRecords{};
};

// Whole files as bytes.
Bytes nameFileBytes(const Contents& db);
Bytes addressFileBytes(const Contents& db, std::int16_t layoutVersion);
Bytes miscFileBytes(const Contents& db);
Bytes indexFileBytes(const Contents& db, const IndexOptions& options = {});
Bytes selectFileBytes(const Contents& db, const SelectOptions& options = {});

// Single records.
Bytes personRecordBytes(const Person& person);
Bytes marriageRecordBytes(const Marriage& marriage);
Bytes placeRecordBytes(const Place& place);
Bytes addressRecordBytes(const Address& address, std::int16_t layoutVersion);

// Patching bytes in place; the vector grows with zero bytes when needed.
void putByte(Bytes& bytes, std::size_t offset, std::uint8_t value);
void putWord(Bytes& bytes, std::size_t offset, std::int16_t value);
void putText(Bytes& bytes, std::size_t offset, std::size_t width, std::string_view text);

// The default file names of the suite state.
inline constexpr const char* kNameFile = "NAME.DAT";
inline constexpr const char* kAddressFile = "ADDRESS.DAT";
inline constexpr const char* kMiscFile = "MISC.DAT";
inline constexpr const char* kIndexFile = "INDEX.DAT";
inline constexpr const char* kSelectFile = "SELECT.WRK";

// False when the file could not be written.
bool writeFile(const std::filesystem::path& path, const Bytes& bytes);
// NAME.DAT, ADDRESS.DAT (in `layoutVersion`), MISC.DAT, INDEX.DAT and
// SELECT.WRK in `directory`, overwriting them.
bool writeDatabase(const std::filesystem::path& directory, const Contents& db,
                   std::int16_t layoutVersion = 1);

}  // namespace vestrope::db::write
