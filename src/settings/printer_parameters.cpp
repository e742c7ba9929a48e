/*
 * Returns at once and leaves the context as it was.
 */
#include "settings/commands.h"

namespace vestrope {

void editPrinterParameters(Context&) {}

}  // namespace vestrope
