#include <string>

#include "commands/field_number.h"
#include "commands/settings_commands.h"
#include "commands/setup_table.h"
#include "forms/field_editor.h"
#include "forms/form.h"
#include "forms/main_screen_values.h"
#include "ui/screen_drawing.h"

namespace vestrope::commands {

namespace {
constexpr forms::EditRegion kPrinterRegion{6, 8, 53, 73};
constexpr int kDestColumn = 54;
constexpr int kPrinterGroupItem = 16;
constexpr int kPrinterGroupCount = 12;

std::uint8_t lowByte(int value) { return static_cast<std::uint8_t>(value & 0xFF); }

// A width or length typed into its field: taken when the unrounded value
// is above 0 and differs from the one in force; 0, blank or negative
// leaves the stored value (perhaps just loaded with a set-up) alone.
void takeFormsSize(ui::Context& ctx, const std::string& text, std::int16_t inForce, int position) {
  double v = fieldNumber(text);
  if (v > 0 && v != inForce) ui::setPackedValue(ctx.state, position, lowByte(roundedNumber(v)));
}
}  // namespace

void editPrinterParameters(ui::Context& ctx) {
  ui::showStatusMessage(ctx, 20, "Change PRINTER Parameters, then Press F1");
  std::int16_t ending = forms::editRegion(ctx, kPrinterRegion, kPrinterRegion.topRow, kDestColumn);
  if (ending == platform::keys::kEsc) {
    forms::showPrinterValues(ctx);
    return;
  }

  forms::FormReader reader(ctx, forms::mainForm, kPrinterGroupItem, kPrinterGroupCount);
  std::string dest = reader.readInputField();
  // A destination longer than its field shows cut; only an edit may replace it.
  if (!ctx.state.fileNames.empty() &&
      dest != forms::slotFieldText(ctx, state::slot::kPrinterDestination, reader.width()))
    ctx.state.fileNames[state::slot::kPrinterDestination].store(dest);

  ctx.setupNumber = roundedNumber(fieldNumber(reader.readInputField()));
  if (ctx.setupNumber > 0 &&
      ctx.setupNumber != ui::packedValue(ctx.state, ui::packed::kSetupNumber))
    loadSetupRecord(ctx);

  takeFormsSize(ctx, reader.readInputField(), ctx.formsWidth, ui::packed::kFormsWidth);
  takeFormsSize(ctx, reader.readInputField(), ctx.formsLength, ui::packed::kFormsLength);

  // The margin is a count of blank columns: a negative one is ignored as
  // a non-positive width is.
  std::int16_t margin = roundedNumber(fieldNumber(reader.readInputField()));
  if (margin >= 0) ctx.formsMargin = margin;

  ctx.formsOffset = lowByte(roundedNumber(fieldNumber(reader.readInputField())));

  // A set-up number that was not loaded falls back to the one in force.
  ctx.setupNumber = ui::packedValue(ctx.state, ui::packed::kSetupNumber);
  ctx.formsWidth = ui::packedValue(ctx.state, ui::packed::kFormsWidth);
  ctx.formsLength = ui::packedValue(ctx.state, ui::packed::kFormsLength);
  forms::showPrinterValues(ctx);
}

}  // namespace vestrope::commands
