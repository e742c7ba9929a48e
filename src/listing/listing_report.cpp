/*
 * The one function here has an empty body, so calling it changes nothing.
 */
#include "listing/listing_report.h"

namespace vestrope {

void listExportFile(Context&) {}

}  // namespace vestrope
