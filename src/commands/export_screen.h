#pragma once

#include "ui/context.h"

namespace vestrope::commands {

// F4: create the MailMerge export file.
void createMailMergeFile(ui::Context& ctx);

}  // namespace vestrope::commands
