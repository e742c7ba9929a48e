#include "settings/commands.h"
#include "forms/main_screen_values.h"
#include "ui/screen_means.h"

namespace vestrope {

namespace {
constexpr int kOptionCount = 7;

// The frame that has the focus is drawn in the active role; while the
// options are changed that is the box, otherwise the full screen.
void drawFrames(Context& ctx, bool boxHasFocus) {
  setRole(ctx, boxHasFocus ? roleFrameInactive : roleFrameActive);
  drawFrame(ctx, 1, 1);
  setRole(ctx, boxHasFocus ? roleFrameActive : roleFrameInactive);
  drawFrame(ctx, 12, 41);
}
}  // namespace

void toggleExportOptions(Context& ctx) {
  drawFrames(ctx, true);
  setRole(ctx, roleNormal);
  showStatusMessage(ctx, 16, "Press 1-6 to Toggle EXPORT Option...Enter to END");

  for (;;) {
    platform::Key key = ctx.machine.waitKey();
    // An extended key comes as two characters, a 0 and its scan code; both
    // are refused, even a scan code that equals a digit (Alt-N, Alt-M).
    if (key.extended) {
      errorTone(ctx);
      errorTone(ctx);
      continue;
    }
    if (key.code == platform::keys::kEsc || key.code == platform::keys::kEnter) break;
    int k = key.code - '1';
    if (k < 0 || k >= kOptionCount) {
      errorTone(ctx);
      continue;
    }
    ctx.exportOptions = static_cast<std::int16_t>(ctx.exportOptions ^ (1 << k));
    showOptionMark(ctx, k);
  }

  drawFrames(ctx, false);
}

}  // namespace vestrope
