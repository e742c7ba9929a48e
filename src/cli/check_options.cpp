/*
 * Sets out vestrope-check's command line as one table: the help text, a function for each option
 * that fills the CheckRequest, and a last function that takes the STATEFILE operand. The parser
 * hands the finished request to the program's run function.
 */
#include "cli/check_options.h"

namespace vestrope::cli {

const tool::OptionTable<CheckRequest>& checkOptions() {
  // Built at the first call and kept until the program ends, so the reference returned stays
  // valid.
  static const tool::OptionTable<CheckRequest> kTable{
      {"vestrope-check", "[STATEFILE]",
       "Check the database files as vestrope's F4 would read them.\n"
       "\n"
       "With STATEFILE the database files are those the suite state names;\n"
       "otherwise NAME.DAT, ADDRESS.DAT, MISC.DAT, INDEX.DAT and SELECT.WRK in DIR.\n",
       "Exit status: 0 F4 would export without a message, 1 it would stop at one,\n"
       "2 a usage error.\n"},
      {
          {tool::shared::database,
           [](CheckRequest& r, tool::Value& v) {
             r.directory = v.text;
             return true;
           }},
          {{.longName = "json", .help = "the report in JSON"},
           [](CheckRequest& r, tool::Value&) {
             r.json = true;
             return true;
           }},
      },
      [](CheckRequest& r, const tool::Given& given) {
        return tool::stateFileOperand(given, r.statePath);
      }};
  return kTable;
}

}  // namespace vestrope::cli
