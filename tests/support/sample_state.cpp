/*
 * Builds the sample state afresh at each call, field by field, so a test may change its copy
 * without touching another's.
 */
#include "support/sample_state.h"

namespace vestrope::support {

state::SuiteState sampleSuiteState() {
  state::SuiteState s;
  s.toneFrequency = 800;
  s.toneDuration = 2;
  s.reservedValue = 0;
  s.frameChars = "\xC9\xCD\xBB\xBA\xBA\xC8\xCD\xBC";
  // A role indexes both lists from 0, and its attribute is background * 16 + foreground: role 8
  // has 4 and 15, giving 0x4F.
  s.colourFg = {7, 7, 15, 14, 14, 7, 14, 7, 15, 15, 3, 11};
  s.colourBg = {0, 1, 1, 1, 1, 1, 1, 1, 4, 2, 1, 1};
  // The length 4 is needed because the second byte is NUL, where a plain literal would end.
  s.printerParams = {std::string("\x01\x00PB", 4), "\x1b@", "", "\r\n", "\f", "      "};
  const char* names[] = {"LPT1:",
                         "PRINTER.TBL",
                         "NAME.DAT      ",
                         "ADDRESS.DAT   ",
                         "MISC.DAT      ",
                         "",
                         "",
                         "INDEX.DAT     ",
                         "",
                         "SELECT.WRK    ",
                         "",
                         "MAILMRG.TXT   "};
  // Position counts: the empty names hold their places, so INDEX.DAT stays at index 7.
  for (const char* name : names) s.fileNames.push_back(state::FixedText::of(name));
  return s;
}

}  // namespace vestrope::support
