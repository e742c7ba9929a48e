#pragma once

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "state/suite_state.h"

namespace vestrope {

// States in failure messages as the file would hold them.
inline void PrintTo(const SuiteState& state, std::ostream* out) { *out << serializeState(state); }

}  // namespace vestrope

namespace vestrope::testing {

// The complete, valid state of the hand-over contract, as other programs
// of the suite write it.
inline constexpr std::string_view kExampleState = R"({
  "format": "tarrowmere-suite-state",
  "version": 1,
  "toneFrequency": 800,
  "toneDuration": 2,
  "reservedValue": 0,
  "frameChars": "╔═╗║║╚═╝",
  "colourFg": [7, 7, 15, 14, 14, 7, 14, 7, 15, 15, 3, 11],
  "colourBg": [0, 1, 1, 1, 1, 1, 1, 1, 4, 2, 1, 1],
  "printerParams": ["\u0001\u0000PB", "\u001b@", "", "\r\n", "\f", "      "],
  "fileNames": ["LPT1:", "PRINTER.TBL", "NAME.DAT      ", "ADDRESS.DAT   ",
                "MISC.DAT      ", "", "", "INDEX.DAT     ", "", "SELECT.WRK    ",
                "", "MAILMRG.TXT   "],
  "reservedList": [],
  "devices": {"LPT1:": "cups:", "LPT2:": "/dev/lp0",
              "COM1:": "/dev/ttyS0", "COM2:": "/dev/ttyS1"}
}
)";

// A directory of its own for one test, removed with everything in it.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vestrope-XXXXXX").string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    path_ = ::mkdtemp(name.data());
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

  // The names of the directory's entries, sorted.
  std::vector<std::string> entries() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path_))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  std::filesystem::path path_;
};

inline void writeFile(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace vestrope::testing
