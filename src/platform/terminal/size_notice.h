#pragma once

#include <string>
#include <vector>

namespace vestrope::platform {

// What a window of `columns` x `rows`, too small for the screen, shows in
// its place: the size needed and the size now, wrapped to the window's
// width and never more lines than it has (a shorter wording when the whole
// one does not fit).
std::vector<std::string> sizeNotice(int columns, int rows);

// The notice with the way out below it: Ctrl-C leaves the program while
// the notice shows (after a blank line where there is room; a shorter
// wording, or none, where there is not).
std::vector<std::string> sizeNoticeWithWayOut(int columns, int rows);

}  // namespace vestrope::platform
