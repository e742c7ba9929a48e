/*
 * Builds the printer set-up table in memory and replaces the file with it in one step. Records are
 * gathered by number, then laid out in ascending order as 80-byte blocks behind a two-block
 * heading, at the offsets loadSetupRecord reads.
 */
#include "commands/setup_table_writer.h"

#include <stdexcept>

#include "platform/os/atomic_writer.h"

namespace vestrope::commands {

namespace {

constexpr std::size_t kRecord = 80;

void putSlot(std::string& out, std::size_t offset, std::size_t size, const std::string& text,
             bool ended) {
  if (text.size() > size) throw std::invalid_argument("set-up string longer than its slot");
  out.replace(offset, text.size(), text);
  if (text.size() < size) {
    std::size_t rest = offset + text.size();
    // The reader cuts at this byte; a text that fills its slot needs none. Four characters in a
    // six-byte slot are followed by 255 and one 'j'.
    if (ended) out[rest++] = '\xFF';
    for (; rest < offset + size; ++rest) out[rest] = 'j';
  }
}

std::string recordBytes(const SetupRecord& r) {
  // Bytes the program does not read are '#'.
  std::string out(kRecord, '#');
  // Blanks lack the "PRINT" marker, so loading reports the set-up as not initialised.
  if (!r.initialised) return std::string(kRecord, ' ');
  out.replace(0, 5, "PRINT");
  out[6] = static_cast<char>(r.printerByte);
  out[7] = static_cast<char>(r.width);
  out[8] = static_cast<char>(r.length);
  putSlot(out, 11, 10, r.start1, true);
  putSlot(out, 22, 6, r.start2, true);
  putSlot(out, 29, 6, r.lineEnd, true);
  putSlot(out, 36, 6, r.newPage, true);
  putSlot(out, 43, 6, r.fifth, false);
  return out;
}

}  // namespace

SetupTableWriter& SetupTableWriter::setup(int number, SetupRecord record) {
  records_[number] = std::move(record);
  return *this;
}

std::string SetupTableWriter::bytes() const {
  int last = records_.empty() ? 0 : records_.rbegin()->first;
  std::string heading = "PRINTER SET-UP TABLE";
  heading.resize(2 * kRecord, ' ');
  std::string out = heading;
  // Gaps become blank records to keep later ones in place: set-ups 1 and 3 give 160 + 3 * 80 = 400
  // bytes.
  for (int n = 1; n <= last; ++n) {
    auto found = records_.find(n);
    out += found != records_.end() ? recordBytes(found->second) : std::string(kRecord, ' ');
  }
  return out;
}

bool SetupTableWriter::write(const std::filesystem::path& path) const {
  return static_cast<bool>(platform::replaceFile(path, bytes()));
}

}  // namespace vestrope::commands
