#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace vestrope::platform {

// Where a program of the suite named `name` is started from: the
// directory of the running executable first, then each directory of
// `searchPath` (a PATH value). Only a plain name is looked up, and only an
// executable regular file is taken; empty PATH entries (the current
// directory) are skipped, so a file in the working directory never runs
// in a suite program's place.
std::optional<std::filesystem::path> findProgram(std::string_view name,
                                                 const std::filesystem::path& ownDirectory,
                                                 std::string_view searchPath);

// The directory that holds the running executable (empty if unknown).
std::filesystem::path ownDirectory();

}  // namespace vestrope::platform
