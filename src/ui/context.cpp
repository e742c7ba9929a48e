#include "ui/context.h"

#include "ui/colours.h"

namespace vestrope {

Context::Context(platform::Machine& machine, SuiteState state, std::filesystem::path statePath,
                 std::filesystem::path directory)
    : machine(machine),
      screen(machine.screen()),
      state(std::move(state)),
      statePath(std::move(statePath)),
      files(machine.screen(), this->state.devices, std::move(directory),
            this->statePath.parent_path()) {
  // What the user sees is brought up to date before a device keeps the
  // program waiting.
  files.setWaitHook([&machine] { machine.showScreen(); });
}

void initialiseWorkingValues(Context& ctx) {
  const SuiteState& s = ctx.state;
  ctx.plainAttribute = attributeOf(s.colourFg.size() > roleNormal ? s.colourFg[roleNormal] : 7,
                                   s.colourBg.size() > roleNormal ? s.colourBg[roleNormal] : 0);
  auto code = [&s](std::size_t i) -> std::int16_t {
    if (s.printerParams.empty() || s.printerParams[0].size() <= i) return 0;
    return static_cast<std::uint8_t>(s.printerParams[0][i]);
  };
  ctx.setupNumber = code(0);
  ctx.formsWidth = code(2);
  ctx.formsLength = code(3);
  ctx.formsMargin = 0;
  ctx.formsOffset = 0;
  ctx.exportOptions = 112;
  ctx.selectionTable.assign(3, 0);
  ctx.miscRecordTable.assign(3, 0);
  ctx.exportCounters.fill(0);
  ctx.keyCode = 0;
}

}  // namespace vestrope
