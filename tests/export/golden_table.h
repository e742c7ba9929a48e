#pragma once

// The digests of F4's export file kept with the tests: one line per
// database, option set, selection and order ("demo2/112/12 <digest>:<size>").

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace vestrope::support {

// FNV-1a, 64 bits: small, stable on every machine, enough to tell files apart.
inline std::uint64_t digest(const std::string& bytes) {
  std::uint64_t h = 0xcbf29ce484222325ULL;
  for (unsigned char c : bytes) {
    h ^= c;
    h *= 0x100000001b3ULL;
  }
  return h;
}

// Found from the source tree the build names: __FILE__ may be relative
// (an optimised build maps the source tree's path to ".").
inline std::filesystem::path goldenTablePath() {
  return std::filesystem::path(VESTROPE_SOURCE_DIR) / "tests" / "export" / "golden" / "exports.txt";
}

inline std::map<std::string, std::string> readGoldenTable() {
  std::map<std::string, std::string> table;
  std::ifstream in(goldenTablePath());
  std::string key, value;
  while (in >> key >> value) table[key] = value;
  return table;
}

inline std::string goldenKey(const std::string& label, int options, char selection, char order) {
  std::ostringstream key;
  key << label << '/' << options << '/' << selection << order;
  return key.str();
}

inline std::string goldenValue(const std::string& file) {
  std::ostringstream value;
  value << std::hex << digest(file) << ':' << std::dec << file.size();
  return value.str();
}

}  // namespace vestrope::support
