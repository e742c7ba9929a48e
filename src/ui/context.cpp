/*
 * Builds what a command works with: the constructor ties the context to its machine, screen and
 * file table, and initialiseWorkingValues then sets the working values, some from the state and
 * the rest to fixed starts.
 */
#include "ui/context.h"

#include "ui/colours.h"
#include "ui/printer_values.h"

namespace vestrope::ui {

// The file table is built from the members `state` and `statePath`, since their parameters have
// been moved from by then. Both members must stay declared before `files`. The machine is held by
// reference and must outlive the context.
Context::Context(platform::Machine& on, state::SuiteState startState, std::filesystem::path from,
                 std::filesystem::path directory)
    : machine(on),
      screen(on.screen()),
      state(std::move(startState)),
      statePath(std::move(from)),
      files(on.screen(), state.devices,
            directory.empty() ? platform::suiteDirectory(statePath) : std::move(directory)) {
  // What the user sees is brought up to date before a device keeps the
  // program waiting.
  files.setWaitHook([&on] { on.showScreen(); });
}

void initialiseWorkingValues(Context& ctx) {
  const state::SuiteState& s = ctx.state;
  // A state whose lists are too short for role 1 gets foreground 7 on background 0.
  ctx.plainAttribute = attributeOf(s.colourFg.size() > roleNormal ? s.colourFg[roleNormal] : 7,
                                   s.colourBg.size() > roleNormal ? s.colourBg[roleNormal] : 0);
  ctx.setupNumber = packedValue(s, packed::kSetupNumber);
  ctx.formsWidth = packedValue(s, packed::kFormsWidth);
  ctx.formsLength = packedValue(s, packed::kFormsLength);
  ctx.formsMargin = 0;
  ctx.formsOffset = 0;
  ctx.exportOptions = kStartExportOptions;
  ctx.selectionTable.assign(3, 0);
  ctx.miscRecordTable.assign(3, 0);
  ctx.exportCounters.fill(0);
  ctx.keyCode = 0;
}

}  // namespace vestrope::ui
