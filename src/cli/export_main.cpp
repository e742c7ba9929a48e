// vestrope-export: F4's export from a script, as F4's file or as CSV,
// JSON or JSON Lines, or the persons as vCards for an address book.

#include <cstdio>
#include <iostream>
#include <new>

#include "cli/export_command.h"
#include "cli/output_file.h"
#include "platform/os/program_options.h"
#include "platform/os/standard_streams.h"

namespace {

constexpr const char* kHelp =
    "Usage: vestrope-export [OPTION]... [STATEFILE]\n"
    "Write the export of vestrope's F4 without the screen.\n"
    "\n"
    "With STATEFILE the database files are those the suite state names;\n"
    "otherwise NAME.DAT, ADDRESS.DAT, MISC.DAT, INDEX.DAT and SELECT.WRK in DIR.\n"
    "\n"
    "  -d, --database DIR        the database in DIR (default: .)\n"
    "  -s, --selection all|saved all persons (default), or the saved selection\n"
    "  -r, --order id|index      person ID order (default), or the INDEX file's\n"
    "  -c, --columns LIST        parents,dates,places,marriage,address,\n"
    "                            husband-surname,couples, or all or none\n"
    "                            (default: address,husband-surname,couples)\n"
    "      --options N           the columns as F3's option value, 0 to 127\n"
    "  -f, --format FORMAT       mailmerge (default), csv, tsv, json, jsonl,\n"
    "                            vcard (one card for each living person) or\n"
    "                            gedcom (the family tree, GEDCOM 5.5.1)\n"
    "      --no-header           csv, tsv: no header row\n"
    "      --bom                 csv, tsv: a UTF-8 byte-order mark first\n"
    "      --delimiter CHAR      csv: CHAR between the fields (default: ,)\n"
    "      --dates iso|digits    csv, tsv, json, jsonl: ISO 8601 dates (default)\n"
    "                            or the MailMerge file's eight digits\n"
    "      --list-columns        the names of the columns, one a line, in\n"
    "                            place of the export\n"
    "      --calc-filter         csv, tsv: LibreOffice's --infilter for the file,\n"
    "                            every column but the IDs as text\n"
    "      --mailing             csv, tsv, json, jsonl: a line for each label\n"
    "                            vestrope-labels makes, with its name_line\n"
    "      --vcard-version 4.0|3.0  vcard: the version (default: 4.0)\n"
    "      --include-deceased    vcard, --mailing: the deceased too\n"
    "      --max-age N           vcard, --mailing, gedcom: born more than N years\n"
    "                            ago with no death date counts as deceased\n"
    "                            (default: 110, 0: never)\n"
    "      --private-living      gedcom: the living as \"Living\", no facts\n"
    "      --exclude-living      gedcom: the living left out\n"
    "  -o, --output FILE         write FILE (default, and -: standard output)\n"
    "  -v, --verbose             F4's counts (vcard: the cards', gedcom: the\n"
    "                            tree's and its damaged links) on standard error\n"
    "  -h, --help                this help\n"
    "  -V, --version             the version\n"
    "\n"
    "Exit status: 0 done, 1 the export failed (one line on standard error),\n"
    "2 a usage error, 141 the reader of the output went away.\n";

}  // namespace

int main(int argc, char** argv) try {
  if (!vestrope::platform::fillClosedStandardStreams()) {
    std::fputs("vestrope-export: /dev/null cannot be opened\n", stderr);
    return 1;
  }
  vestrope::cli::installSignalHandlers();
  const vestrope::cli::ExportArguments args = vestrope::cli::parseExportArguments(argc, argv);
  if (args.help) {
    std::cout << kHelp;
    return vestrope::platform::flushedStatus(std::cout);
  }
  if (args.version) {
    std::cout << vestrope::platform::versionText("vestrope-export");
    return std::cout.flush() ? 0 : 1;
  }
  if (!args.request) {
    std::cerr << "vestrope-export: " << args.usageError << '\n' << vestrope::cli::kExportUsage;
    return 2;
  }
  return vestrope::cli::runExport(*args.request, std::cerr);
} catch (const std::bad_alloc&) {
  std::cerr << "vestrope-export: " << vestrope::cli::kNoMemory << '\n';
  return 1;
}
