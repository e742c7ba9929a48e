/*
 * Damages files on disk for the tests, either by changing bytes in memory and writing the whole
 * file back or by resizing it.
 */
#include "support/db_builder.h"

#include <system_error>

namespace vestrope::testdb {

// A path that is no regular file gives false, so a mistyped name creates nothing.
bool patchFile(const std::filesystem::path& path, std::size_t offset, const Bytes& bytes) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return false;
  const std::string text = readFile(path);
  Bytes file(text.begin(), text.end());
  for (std::size_t i = 0; i < bytes.size(); ++i) putByte(file, offset + i, bytes[i]);
  return writeFile(path, file);
}

bool truncateFile(const std::filesystem::path& path, std::size_t size) {
  std::error_code ec;
  std::filesystem::resize_file(path, size, ec);
  return !ec;
}

}  // namespace vestrope::testdb
