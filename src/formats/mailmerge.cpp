/*
 * Passes the caller's flags and order to exportPersons and turns its outcome into a FormatResult
 * through linesWritten.
 */
#include "formats/mailmerge.h"

namespace vestrope::formats {

FormatResult writeMailMerge(db::Database& db, const FormatChoices& choices,
                            exporting::LineSink& out) {
  exporting::ExportObserver quiet;
  return linesWritten(exporting::exportPersons(db, choices.flags, choices.order, out, quiet));
}

}  // namespace vestrope::formats
