#pragma once

#include <string>
#include <string_view>

// How the label template database compares its names and writes its
// numbers, shared by the reading of its files, the lookup and the listing.
namespace vestrope::labels {

// Lower case, blanks at the ends dropped and runs of them made one: the
// form in which two names are the same.
std::string fold(std::string_view text);

// Names in the order people count: "5160" before "18160", case aside.
bool naturalLess(std::string_view a, std::string_view b);

// A text of a template as a terminal may be given it: each control
// character (C0, DEL and the C1 ones, U+0080 to U+009F) a "?", as a file
// name in a message is shown.
std::string shown(std::string_view text);

// At most three decimals, no trailing zeros: "2.625", "210".
std::string shortNumber(double value);

}  // namespace vestrope::labels
