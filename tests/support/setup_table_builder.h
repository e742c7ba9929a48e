#pragma once

// The product's set-up table writer under the tests' names.

#include "commands/setup_table_writer.h"

namespace vestrope::support {

using SetupTableBuilder = vestrope::commands::SetupTableWriter;
using vestrope::commands::SetupRecord;

}  // namespace vestrope::support
