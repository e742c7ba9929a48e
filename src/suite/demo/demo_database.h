#pragma once

// The demo database: a small family over three generations, for the demo
// suite and for tests that want real-looking data.

#include <filesystem>
#include <string>
#include <vector>

#include "db/db_writer.h"
#include "platform/machine/fault.h"

namespace vestrope::demo {

// The layout-1 copy of the ADDRESS file, beside the layout-2 one.
inline constexpr const char* kAddressLayout1File = "ADDRESS1.DAT";

// The family with its marriages, places, addresses (layout 2 texts), the
// index in surname order with the husband-surname bit, and a selection
// of about half the persons.
db::write::Contents demoDatabase();
// The same addresses with their texts cut to the widths of layout 1.
std::vector<db::write::Address> demoAddressesLayout1();

// The six demo files and their contents.
struct DemoFile {
  std::string name;
  db::write::Bytes bytes;
};
std::vector<DemoFile> demoFiles();

enum class DemoResult { created, alreadyThere, someFilesThere };

// What a demo maker's run did, and the line that says it.
struct DemoOutcome {
  DemoResult result = DemoResult::created;
  std::string message;
};

// Creates the demo files in `directory` (made when missing). Never
// overwrites a file: a demo file that is missing is added only when every
// file of that name already there (whatever the case of its letters) is
// the demo's own, so that a user's database is never mixed with the demo
// one. Nothing to add, or a user's files there, is not a failure.
// The outcome's message says what was done or why nothing was; a file that
// cannot be written is a fault whose reason names it and the system's words.
platform::Result<DemoOutcome> createDemoDatabase(const std::filesystem::path& directory);

}  // namespace vestrope::demo
