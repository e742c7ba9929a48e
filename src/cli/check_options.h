#pragma once

#include <filesystem>
#include <optional>

#include "tool/options.h"

namespace vestrope::cli {

struct CheckRequest {
  // The state file, or else the directory of the database.
  std::optional<std::filesystem::path> statePath;
  std::filesystem::path directory = ".";
  bool json = false;
};

// vestrope-check's options, help and checks.
const tool::OptionTable<CheckRequest>& checkOptions();

}  // namespace vestrope::cli
