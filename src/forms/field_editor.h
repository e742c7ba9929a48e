#pragma once

#include <cstdint>

#include "ui/context.h"

namespace vestrope::forms {

// The rectangle of the screen the field editor moves in (rows and
// columns inclusive).
struct EditRegion {
  std::int16_t topRow = 0;
  std::int16_t bottomRow = 0;
  std::int16_t leftColumn = 0;
  std::int16_t rightColumn = 0;
};

// Edits the input fields inside `region` in place on the screen, starting
// on the first cell of the field at (startRow, startColumn). A field is a
// run of cells of one attribute other than plainAttribute; characters are
// written in the field's own colours, which stay current afterwards.
// Returns the code of the ending key: 27 for Esc (the cursor is left
// shown), 59 to 68 for F1 to F10, 13 for Enter when the region is one row
// high.
std::int16_t editRegion(ui::Context& ctx, const EditRegion& region, int startRow, int startColumn);

}  // namespace vestrope::forms
