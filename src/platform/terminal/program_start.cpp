#include "platform/terminal/program_start.h"

#include <unistd.h>

#include <system_error>

namespace vestrope::platform {

namespace {

// access alone would accept a directory, whose execute bit means search permission. With the error
// code, a missing file counts as no program instead of throwing.
bool isProgram(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::is_regular_file(path, error) && ::access(path.c_str(), X_OK) == 0;
}

}  // namespace

std::vector<std::filesystem::path> programDirectories(const std::filesystem::path& ownDirectory,
                                                      std::string_view searchPath,
                                                      const std::filesystem::path& standIns) {
  std::vector<std::filesystem::path> directories;
  if (!ownDirectory.empty()) directories.push_back(ownDirectory);
  while (!searchPath.empty()) {
    const std::size_t colon = searchPath.find(':');
    const std::string_view directory = searchPath.substr(0, colon);
    // The last entry has no colon; npos + 1 would wrap to 0 and read the same entry for ever.
    searchPath =
        colon == std::string_view::npos ? std::string_view{} : searchPath.substr(colon + 1);
    if (!directory.empty()) directories.emplace_back(directory);
  }
  if (!standIns.empty()) directories.push_back(standIns);
  return directories;
}

std::optional<std::filesystem::path> findProgram(
    std::string_view name, const std::vector<std::filesystem::path>& directories) {
  // A slash could lead out of the listed directories, and an absolute name would replace the
  // directory when joined with it.
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string_view::npos) {
    return std::nullopt;
  }
  for (const std::filesystem::path& directory : directories) {
    const std::filesystem::path candidate = directory / name;
    if (isProgram(candidate)) return candidate;
  }
  return std::nullopt;
}

std::filesystem::path ownDirectory() {
  std::error_code error;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return {};
  return self.parent_path();
}

std::filesystem::path standInDirectory(const std::filesystem::path& ownDirectory) {
  if (ownDirectory.empty()) return {};
  // Normalised as text only, without looking at the disk, so the result need not exist.
  return (ownDirectory / VESTROPE_STAND_INS_FROM_BINDIR).lexically_normal();
}

std::optional<std::filesystem::path> findSuiteProgram(std::string_view name,
                                                      std::string_view searchPath) {
  const std::filesystem::path own = ownDirectory();
  return findProgram(name, programDirectories(own, searchPath, standInDirectory(own)));
}

}  // namespace vestrope::platform
