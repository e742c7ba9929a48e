#pragma once

#include <cstdint>
#include <string>

#include "ui/context.h"

namespace vestrope::forms {

// Paints the frames, both forms and all values of the main screen.
void paintMainScreen(ui::Context& ctx);

// The six file names, each into its field of the main form.
void showFileNames(ui::Context& ctx);
// The printer destination and the five printer numbers into their fields,
// then all seven option marks.
void showPrinterValues(ui::Context& ctx);
// The digit of option k + 1 (k 0..6) in the box: highlighted when bit k of
// exportOptions is set, plain when it is clear.
void showOptionMark(ui::Context& ctx, int k);

// What a fileNames slot is painted as in a field `width` cells wide: cut
// or padded to the field. A field whose text still reads so was not
// changed, and its slot is left as it is, however long.
std::string slotFieldText(const ui::Context& ctx, int slot, int width);

// A number right-aligned in a picture of `width` digit places. One that
// does not fit, or is negative, fills the picture with asterisks.
std::string pictureText(std::int16_t value, int width);

}  // namespace vestrope::forms
