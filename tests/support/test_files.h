#pragma once

// Files for tests: a directory of a test's own, and whole files read and
// written in one call.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace vestrope::support {

// A fresh directory under the system's temporary directory (or under
// `base`), removed with everything in it when the object goes. A directory that cannot be made
// throws: a test must never fall back on some other directory.
class TempDir {
 public:
  TempDir();
  explicit TempDir(const std::filesystem::path& base);
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

  // The names of the directory's entries, sorted.
  std::vector<std::string> entries() const;

 private:
  std::filesystem::path path_;
};

// The whole file, byte for byte; empty when it cannot be read.
std::string readFile(const std::filesystem::path& path);
// Creates or overwrites the file; false when it could not be written.
bool writeFile(const std::filesystem::path& path, std::string_view bytes);

}  // namespace vestrope::support
