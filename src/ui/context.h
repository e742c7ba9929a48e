#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

#include "platform/machine/machine.h"
#include "platform/os/file_table.h"
#include "state/suite_state.h"

namespace vestrope::ui {

// The export options at every start of the program: bits 4, 5 and 6, the
// address, the husband's surname and couples on one line (options 5 to 7).
inline constexpr std::int16_t kStartExportOptions = 112;

// Everything a command works with: the machine, the suite state, the
// working values derived from it at start-up, and the table of open files.
// Relative file names are taken in `directory`, or when it is empty in the
// state file's directory (platform::suiteDirectory).
struct Context {
  Context(platform::Machine& machine, state::SuiteState state, std::filesystem::path statePath = {},
          std::filesystem::path directory = {});

  platform::Machine& machine;
  platform::Screen& screen;
  state::SuiteState state;
  // Where the state came from; the hand-over writes it back there.
  std::filesystem::path statePath;
  platform::FileTable files;

  // Working values (start values as at every start of the program).
  std::uint8_t plainAttribute = 0;
  std::int16_t setupNumber = 0;
  std::int16_t formsWidth = 0;
  std::int16_t formsLength = 0;
  std::int16_t formsMargin = 0;
  std::int16_t formsOffset = 0;
  std::int16_t exportOptions = kStartExportOptions;
  std::vector<std::int16_t> selectionTable = std::vector<std::int16_t>(3, 0);
  std::vector<std::int16_t> miscRecordTable = std::vector<std::int16_t>(3, 0);
  std::array<std::int16_t, 10> exportCounters{};
  // The code of the last key the menu loop read; 0 until the first.
  std::int16_t keyCode = 0;
};

// Start-up's working values: plainAttribute from role 1, the printer
// values unpacked from printerParams element 0, margin, offset and
// options at their start values, both tables at entries 0..2.
void initialiseWorkingValues(Context& ctx);

}  // namespace vestrope::ui
