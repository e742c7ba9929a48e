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

// At most three decimals, no trailing zeros: "2.625", "210".
std::string shortNumber(double value);

}  // namespace vestrope::labels
