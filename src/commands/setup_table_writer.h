#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

namespace vestrope::commands {

// One record of a printer set-up table. Strings shorter than their slot
// are ended with a byte 255; the rest of the slot and the bytes of the
// record the program never reads are filled with junk, so that a table
// written here also shows a reader that reads past an end. A string as
// long as its slot has no end byte.
struct SetupRecord {
  bool initialised = true;
  std::uint8_t printerByte = 0;
  std::uint8_t width = 80;
  std::uint8_t length = 66;
  std::string start1;                       // slot of 10 bytes
  std::string start2;                       // 6
  std::string lineEnd;                      // 6
  std::string newPage;                      // 6
  std::string fifth = std::string(6, ' ');  // 6, taken whole
};

// Writes a set-up table file: records 1 and 2 are a heading the program
// never reads; set-up n is record n + 2. Set-ups not given are blank
// records, not initialised.
class SetupTableWriter {
 public:
  SetupTableWriter& setup(int number, SetupRecord record);
  std::string bytes() const;
  // Replaces the file atomically; false when it could not be written.
  bool write(const std::filesystem::path& path) const;

 private:
  std::map<int, SetupRecord> records_;
};

}  // namespace vestrope::commands
