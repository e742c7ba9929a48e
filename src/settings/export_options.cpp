#include "settings/commands.h"

namespace vestrope {

void toggleExportOptions(Context&) {}

}  // namespace vestrope
