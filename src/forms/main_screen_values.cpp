#include "forms/main_screen_values.h"

#include "forms/form.h"
#include "state/fixed_text.h"
#include "ui/number_text.h"
#include "ui/screen_drawing.h"

namespace vestrope::forms {

namespace {
constexpr int kFileNameSlots[] = {state::slot::kName,  state::slot::kAddress, state::slot::kMisc,
                                  state::slot::kIndex, state::slot::kSelect,  state::slot::kExport};
constexpr int kPrinterGroupItem = 16;
constexpr int kPrinterGroupCount = 12;
constexpr int kOptionCount = 7;
constexpr int kOptionColumn = 49;

}  // namespace

// The suite supplies the shown slots at their field's width; a slot of
// another width is cut or padded here, so it can neither run over the
// labels beside it nor leave stale cells.
std::string slotFieldText(const ui::Context& ctx, int slot, int width) {
  const auto& names = ctx.state.fileNames;
  state::FixedText text(static_cast<std::size_t>(width));
  if (slot >= 0 && static_cast<std::size_t>(slot) < names.size())
    text.store(names[static_cast<std::size_t>(slot)].view());
  return text.str();
}

std::string pictureText(std::int16_t value, int width) {
  if (width <= 0) return {};
  std::string digits = ui::numberText(value);
  // No digit may be lost or a sign dropped silently; asterisks also read
  // back as no number, so an edit that leaves them alone changes nothing.
  if (value < 0 || static_cast<int>(digits.size()) > width) {
    return std::string(static_cast<std::size_t>(width), '*');
  }
  return std::string(static_cast<std::size_t>(width) - digits.size(), ' ') + digits;
}

void showFileNames(ui::Context& ctx) {
  ctx.screen.setCursorVisible(false);
  FormReader reader(ctx, mainForm, 1, static_cast<int>(mainForm.size()));
  for (int slot : kFileNameSlots) {
    if (!reader.nextInputItem()) break;
    ctx.screen.write(slotFieldText(ctx, slot, reader.width()));
  }
}

void showPrinterValues(ui::Context& ctx) {
  FormReader reader(ctx, mainForm, kPrinterGroupItem, kPrinterGroupCount);
  if (reader.nextInputItem()) {
    ctx.screen.write(slotFieldText(ctx, state::slot::kPrinterDestination, reader.width()));
  }
  const std::int16_t values[] = {ctx.setupNumber, ctx.formsWidth, ctx.formsLength, ctx.formsMargin,
                                 ctx.formsOffset};
  for (std::int16_t value : values) {
    if (!reader.nextInputItem()) break;
    ctx.screen.write(pictureText(value, reader.width()));
  }
  for (int k = 0; k < kOptionCount; ++k) showOptionMark(ctx, k);
}

void showOptionMark(ui::Context& ctx, int k) {
  if (k < 0 || k >= kOptionCount) return;
  ui::setRole(ctx, (ctx.exportOptions & (1 << k)) != 0 ? ui::roleHighlight : ui::roleNormal);
  // Row 20 of the box is left empty between options 5 and 6.
  int row = k <= 4 ? 15 + k : 16 + k;
  ui::writeAt(ctx, row, kOptionColumn, std::string(1, static_cast<char>('1' + k)));
}

void paintMainScreen(ui::Context& ctx) {
  ui::drawMainFrames(ctx, ui::FrameFocus::screen);
  paintForm(ctx, mainForm);
  paintForm(ctx, optionsBox);
  showFileNames(ctx);
  showPrinterValues(ctx);
}

}  // namespace vestrope::forms
