#pragma once

#include <string>
#include <vector>

#include "tool/database_source.h"

namespace vestrope::cli {

using tool::DatabaseSource;

// What a check of the five files found: one line a finding, the same as
// a JSON document (indented by two, without a final newline), and whether
// F4 would stop at a message.
struct CheckReport {
  std::vector<std::string> lines;
  std::string json;
  bool stops = false;
};

// Reads the files as the export would, F4's openers first, then every
// person, the records they name and the INDEX entries.
CheckReport checkDatabase(DatabaseSource& source);

}  // namespace vestrope::cli
