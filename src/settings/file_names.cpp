#include "settings/commands.h"

namespace vestrope {

void editFileNames(Context&) {}

}  // namespace vestrope
