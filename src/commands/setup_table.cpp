#include "commands/setup_table.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/number_text.h"
#include "ui/screen_drawing.h"

namespace vestrope::commands {

namespace {

using Record = std::vector<std::uint8_t>;

constexpr std::string_view kMarker = "PRINT";

struct StringSlot {
  std::size_t offset;
  std::size_t size;
};
// Elements 1 to 4 of printerParams; each ends at its first byte 255.
constexpr StringSlot kCutSlots[] = {{11, 10}, {22, 6}, {29, 6}, {36, 6}};
// Element 5 is always taken whole.
constexpr StringSlot kFifthSlot = {43, 6};

std::string_view tableName(const ui::Context& ctx) {
  const auto& names = ctx.state.fileNames;
  return names.size() > state::slot::kSetupTable ? names[state::slot::kSetupTable].view()
                                                 : std::string_view{};
}

// The record, or nullopt when the table cannot be found or read. A
// record past the end of the table reads as zero bytes.
std::optional<Record> readRecord(ui::Context& ctx, std::int64_t recordNumber) {
  std::string_view name = tableName(ctx);
  if (!ctx.files.probe(name)) return std::nullopt;
  platform::Opened<platform::RecordFile> table = ctx.files.openRecords(name, kSetupRecordLength);
  if (!table) return std::nullopt;
  Record record;
  if (!table->read(recordNumber, record)) return std::nullopt;
  return record;
}

bool initialised(const Record& record) {
  return std::string_view(reinterpret_cast<const char*>(record.data()), kMarker.size()) == kMarker;
}

std::string slotText(const Record& record, StringSlot slot, bool cutAt255) {
  std::string text(record.begin() + static_cast<std::ptrdiff_t>(slot.offset),
                   record.begin() + static_cast<std::ptrdiff_t>(slot.offset + slot.size));
  if (cutAt255) {
    std::size_t end = text.find('\xFF');
    if (end != std::string::npos) text.resize(end);
  }
  return text;
}

void takeRecord(ui::Context& ctx, const Record& record) {
  std::vector<std::string>& params = ctx.state.printerParams;
  if (params.size() < 6) params.resize(6);
  ui::setPackedValue(ctx.state, ui::packed::kSetupNumber,
                     static_cast<std::uint8_t>(ctx.setupNumber & 0xFF));
  ui::setPackedValue(ctx.state, ui::packed::kPrinterByte, record[6]);
  ui::setPackedValue(ctx.state, ui::packed::kFormsWidth, record[7]);
  ui::setPackedValue(ctx.state, ui::packed::kFormsLength, record[8]);
  for (std::size_t i = 0; i < std::size(kCutSlots); ++i)
    params[i + 1] = slotText(record, kCutSlots[i], true);
  params[5] = slotText(record, kFifthSlot, false);
}

// Shows a message on the status line in the normal colours and waits for
// a key, which it returns; the line is blank again afterwards.
platform::Key tellAndWait(ui::Context& ctx, int column, const std::string& text) {
  ui::setRole(ctx, ui::roleNormal);
  ui::showStatusMessage(ctx, column, text);
  platform::Key key = ctx.machine.waitKey();
  ui::clearStatusLine(ctx);
  return key;
}

// The diskette prompt: true to try again, false (Esc) to give up.
bool askForDiskette(ui::Context& ctx) {
  ctx.files.closeAll();
  std::string text = "Place diskette with ";
  text += tableName(ctx);
  text += " in default drive...";
  platform::Key key = tellAndWait(ctx, 13, text);
  return !key.isEsc();
}

}  // namespace

void loadSetupRecord(ui::Context& ctx) {
  for (;;) {
    std::optional<Record> record = readRecord(ctx, std::int64_t{ctx.setupNumber} + 2);
    if (!record) {
      if (askForDiskette(ctx)) continue;
      break;
    }
    if (initialised(*record)) {
      takeRecord(ctx, *record);
    } else {
      tellAndWait(
          ctx, 18,
          "Table for SETUP" + ui::printForm(ctx.setupNumber) + " has not been initialized...");
    }
    break;
  }
  ctx.files.closeAll();
}

}  // namespace vestrope::commands
