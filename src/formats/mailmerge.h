#pragma once

#include "formats/format.h"

namespace vestrope::formats {

// F4's own MailMerge file, written by the export core as F4 writes it.
FormatResult writeMailMerge(db::Database& db, const FormatChoices& choices,
                            exporting::LineSink& out);

}  // namespace vestrope::formats
