#pragma once

#include <filesystem>
#include <string_view>

#include "platform/fault.h"

namespace vestrope::platform {

// Writes all of `bytes` to `fd`, going on after interrupted and partial
// writes. False with errno set when the system fails a write.
bool writeAll(int fd, std::string_view bytes);

// Makes `bytes` the content of the file at `path`: writes a temporary file
// beside it, syncs it and renames it over `path`, so that a crash leaves
// the old content or the new, never a torn file. The new file keeps the
// permissions of the one it replaces; a file reached through a link is
// replaced where it lies. A failure leaves the old file and no temporary
// one, and is a writeError whose reason says which step failed and why
// ("cannot replace STATE: Is a directory").
Status replaceFile(const std::filesystem::path& path, std::string_view bytes);

}  // namespace vestrope::platform
