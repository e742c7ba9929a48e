#include "formats/mailmerge.h"

namespace vestrope::formats {

FormatResult writeMailMerge(db::Database& db, const FormatChoices& choices, LineSink& out) {
  ExportObserver quiet;
  return linesWritten(exportPersons(db, choices.flags, choices.order, out, quiet));
}

}  // namespace vestrope::formats
