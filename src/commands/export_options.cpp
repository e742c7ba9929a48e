#include "commands/settings_commands.h"
#include "forms/main_screen_values.h"
#include "ui/screen_drawing.h"

namespace vestrope::commands {

namespace {
constexpr int kOptionCount = 7;
}  // namespace

void toggleExportOptions(ui::Context& ctx) {
  // While the options are changed the box has the focus.
  ui::drawMainFrames(ctx, ui::FrameFocus::options);
  ui::setRole(ctx, ui::roleNormal);
  ui::showStatusMessage(ctx, 16, "Press 1-6 to Toggle EXPORT Option...Enter to END");

  for (;;) {
    platform::Key key = ctx.machine.waitKey();
    // An extended key comes as two characters, a 0 and its scan code; both
    // are refused, even a scan code that equals a digit (Alt-N, Alt-M).
    if (key.extended) {
      ui::errorTone(ctx);
      ui::errorTone(ctx);
      continue;
    }
    if (key.code == platform::keys::kEsc || key.code == platform::keys::kEnter) break;
    int k = key.code - '1';
    if (k < 0 || k >= kOptionCount) {
      ui::errorTone(ctx);
      continue;
    }
    ctx.exportOptions = static_cast<std::int16_t>(ctx.exportOptions ^ (1 << k));
    forms::showOptionMark(ctx, k);
  }

  ui::drawMainFrames(ctx, ui::FrameFocus::screen);
}

}  // namespace vestrope::commands
