#include "platform/terminal/program_start.h"

#include <unistd.h>

#include <system_error>

namespace vestrope::platform {

namespace {

bool isProgram(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::is_regular_file(path, error) && ::access(path.c_str(), X_OK) == 0;
}

}  // namespace

std::optional<std::filesystem::path> findProgram(std::string_view name,
                                                 const std::filesystem::path& ownDirectory,
                                                 std::string_view searchPath) {
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string_view::npos) {
    return std::nullopt;
  }
  if (!ownDirectory.empty() && isProgram(ownDirectory / name)) return ownDirectory / name;
  while (!searchPath.empty()) {
    const std::size_t colon = searchPath.find(':');
    const std::string_view directory = searchPath.substr(0, colon);
    searchPath =
        colon == std::string_view::npos ? std::string_view{} : searchPath.substr(colon + 1);
    if (directory.empty()) continue;
    const std::filesystem::path candidate = std::filesystem::path(directory) / name;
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

}  // namespace vestrope::platform
