#include "export/export_run.h"

namespace vestrope {

void createMailMergeFile(Context&) {}

}  // namespace vestrope
