// vestrope-labels: address labels and envelopes as PDF from the database.

#include <clocale>
#include <cstdio>
#include <iostream>

#include "cli/output_file.h"
#include "labels/command/labels_command.h"
#include "platform/os/program_options.h"
#include "platform/os/standard_streams.h"

namespace {

constexpr const char* kHelp =
    "Usage: vestrope-labels [OPTION]... [STATEFILE]\n"
    "Print address labels or envelopes for the persons of a vestrope database,\n"
    "as PDF: couples on one label, the living only, each with an address.\n"
    "\n"
    "With STATEFILE the database files are those the suite state names;\n"
    "otherwise NAME.DAT, ADDRESS.DAT, MISC.DAT, INDEX.DAT and SELECT.WRK in DIR.\n"
    "\n"
    "  -d, --database DIR        the database in DIR (default: .)\n"
    "  -s, --selection all|saved all persons (default), or the saved selection\n"
    "  -r, --order id|index      person ID order (default), or the INDEX file's\n"
    "\n"
    "Who gets a label:\n"
    "      --no-couples          a label for each partner of a couple\n"
    "      --own-surnames        wives by their own surnames\n"
    "      --include-deceased    the deceased too\n"
    "      --max-age N           born more than N years ago counts as deceased\n"
    "                            (default: 110; 0: never)\n"
    "\n"
    "What a label says:\n"
    "      --names husband|both  \"Mr. & Mrs. John Smith\" (default) or\n"
    "                            \"Mr. & Mrs. John & Mary Smith\"\n"
    "      --template TEXT       the lines, with {title} {given} {surname}\n"
    "                            {spouse_given} {phone} {address1}...{address6}\n"
    "                            {id}; \\n breaks a line\n"
    "      --font \"NAME SIZE\"    the font (default: DejaVu Sans 10)\n"
    "      --align centre|top    the lines in the label's middle (default) or top\n"
    "\n"
    "The paper:\n"
    "      --sheet NAME          the label sheet (\"Avery 5160\", \"L7160\"); default:\n"
    "                            L7160 on A4 paper, 5160 on Letter (LC_PAPER)\n"
    "      --list-sheets [WORD]  the sheets known, or those WORD names\n"
    "      --envelope SIZE       one envelope a page: DL, C6, C5, C4 or 10\n"
    "      --from FILE           the sender's address on the envelope (UTF-8,\n"
    "                            6 lines at most)\n"
    "      --start N             begin at label N of the first sheet\n"
    "      --offset X,Y          move everything X, Y millimetres\n"
    "      --scale PERCENT       scale everything (50 to 200)\n"
    "      --outline             draw each label's outline\n"
    "      --test-sheet          one sheet of outlines and label numbers only\n"
    "\n"
    "  -o, --output FILE         write the PDF to FILE (-: standard output)\n"
    "      --print[=QUEUE]       send it to QUEUE (default: the default printer)\n"
    "  -v, --verbose             the counts, and who was left out, on standard\n"
    "                            error\n"
    "  -h, --help                this help\n"
    "  -V, --version             the version\n"
    "\n"
    "Exit status: 0 done, 1 the labels failed (one line on standard error),\n"
    "2 a usage error or bad input, 141 the reader of the output went away.\n";

}  // namespace

int main(int argc, char** argv) {
  if (!vestrope::platform::fillClosedStandardStreams()) {
    std::fputs("vestrope-labels: /dev/null cannot be opened\n", stderr);
    return 1;
  }
  // The locale's paper chooses the default sheet.
  std::setlocale(LC_ALL, "");
  vestrope::cli::installSignalHandlers();
  const vestrope::labelcommand::LabelsArguments args =
      vestrope::labelcommand::parseLabelsArguments(argc, argv);
  if (args.help) {
    std::cout << kHelp;
    return vestrope::platform::flushedStatus(std::cout);
  }
  if (args.version) {
    std::cout << vestrope::platform::versionText("vestrope-labels");
    return std::cout.flush() ? 0 : 1;
  }
  if (!args.request) {
    std::cerr << "vestrope-labels: " << args.usageError << '\n'
              << vestrope::labelcommand::kLabelsUsage;
    return 2;
  }
  return vestrope::labelcommand::runLabels(*args.request, std::cout, std::cerr);
}
