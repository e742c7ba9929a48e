#include "db/file_access.h"

#include <algorithm>

#include "shell/screen_means.h"

namespace vestrope::db {

bool holdsItem(const platform::RecordFile& file, std::int64_t itemNumber) {
  return itemNumber > 0 && itemNumber + 1 <= file.recordsPresent();
}

RecordRead readItem(platform::RecordFile* file, std::int64_t itemNumber,
                    std::vector<std::uint8_t>& buffer) {
  if (file == nullptr) {
    buffer.clear();
    return {false, false};
  }
  if (!holdsItem(*file, itemNumber)) {
    buffer.assign(static_cast<std::size_t>(std::max(file->recordLength(), 0)), 0);
    return {true, false};
  }
  bool ok = file->read(itemNumber + 1, buffer);
  return {ok, ok};
}

std::string heldFileName(const Context& ctx, int slot) {
  const auto& names = ctx.state.fileNames;
  if (slot < 0 || slot >= static_cast<int>(names.size())) return {};
  return names[static_cast<std::size_t>(slot)].str();
}

void showAndWait(Context& ctx, int column, std::string_view text) {
  showStatusMessage(ctx, column, text);
  ctx.machine.waitKey();
}

bool sameDatabase(const std::vector<std::uint8_t>& header, std::size_t offset,
                  const std::array<std::uint8_t, 6>& databaseId) {
  if (header.size() < offset + databaseId.size()) return false;
  return std::equal(databaseId.begin(), databaseId.end(), header.begin() + offset);
}

}  // namespace vestrope::db
