#include <string>

#include "commands/settings_commands.h"
#include "forms/field_editor.h"
#include "forms/form.h"
#include "forms/main_screen_values.h"
#include "ui/screen_drawing.h"

namespace vestrope::commands {

namespace {
// The fileNames slots of the NFS, AFS, MFS, IFS, SFW and MMW fields, in
// form order.
constexpr int kNameSlots[] = {state::slot::kName,  state::slot::kAddress, state::slot::kMisc,
                              state::slot::kIndex, state::slot::kSelect,  state::slot::kExport};
constexpr forms::EditRegion kNameRegion{6, 11, 19, 32};
}  // namespace

void editFileNames(ui::Context& ctx) {
  ui::showStatusMessage(ctx, 24, "Change FILE Names, then Press F1");
  std::int16_t ending =
      forms::editRegion(ctx, kNameRegion, kNameRegion.topRow, kNameRegion.leftColumn);
  // Any function key takes the edit; Esc leaves the stored names to be
  // painted over it.
  if (ending != platform::keys::kEsc) {
    forms::FormReader reader(ctx, forms::mainForm, 1, static_cast<int>(forms::mainForm.size()));
    for (int slot : kNameSlots) {
      std::string text = reader.readInputField();
      // A path longer than its field shows cut; only an edit may replace it.
      const auto index = static_cast<std::size_t>(slot);
      if (index < ctx.state.fileNames.size() &&
          text != forms::slotFieldText(ctx, slot, reader.width()))
        ctx.state.fileNames[index].store(text);
    }
  }
  forms::showFileNames(ctx);
  forms::showPrinterValues(ctx);
}

}  // namespace vestrope::commands
