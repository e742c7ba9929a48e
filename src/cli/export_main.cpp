// vestrope-export: F4's export from a script, as F4's file or as CSV,
// JSON or JSON Lines, or the persons as vCards for an address book.

#include <ostream>

#include "cli/export_command.h"
#include "tool/program.h"

namespace {

int run(const vestrope::cli::ExportRequest& request, std::ostream&, std::ostream& err) {
  return vestrope::cli::runExport(request, err);
}

}  // namespace

int main(int argc, char** argv) {
  return vestrope::tool::programMain(vestrope::cli::exportOptions(), argc, argv, run);
}
