#pragma once

#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace vestrope::platform {

// The directories a program of the suite is looked for in, in order: the
// directory of the running executable, each directory of `searchPath` (a
// PATH value), then `standIns`, where the suite's stand-ins are installed.
// Empty PATH entries (the current directory) are left out, so a file in
// the working directory never runs in a suite program's place.
std::vector<std::filesystem::path> programDirectories(const std::filesystem::path& ownDirectory,
                                                      std::string_view searchPath,
                                                      const std::filesystem::path& standIns);

// The first executable regular file `name` in `directories`. Only a plain
// name is looked up.
std::optional<std::filesystem::path> findProgram(
    std::string_view name, const std::vector<std::filesystem::path>& directories);

// The directory that holds the running executable (empty if unknown).
std::filesystem::path ownDirectory();

// Where the stand-ins are installed for a program installed in
// `ownDirectory`: the install's libexec directory, found from the program's
// own place, so that an install under any prefix (or none: a build tree)
// finds its own stand-ins and never another install's.
std::filesystem::path standInDirectory(const std::filesystem::path& ownDirectory);

// A program of the suite as the running program starts it.
std::optional<std::filesystem::path> findSuiteProgram(std::string_view name,
                                                      std::string_view searchPath);

}  // namespace vestrope::platform
