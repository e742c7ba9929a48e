/*
 * Turns a command line into an ExportRequest and carries it out. The option table fills the
 * request one option at a time, and checkExport then refuses combinations that make no sense
 * together. A run loads the database, opens the output, settles the flags and hands both to the
 * chosen format, or writes only the column names or the calc filter. That order matters: the
 * output is checked against the source's files, and the flags need a setting read from the
 * database. Failures become one line on `err` and a status.
 */
#include "cli/export_command.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <new>
#include <ostream>
#include <vector>

#include "export/export_line.h"
#include "export/export_run.h"
#include "formats/csv.h"
#include "formats/format.h"
#include "tool/database_source.h"
#include "tool/output_file.h"

namespace vestrope::cli {

namespace {

using tool::Option;
using tool::OptionInfo;
using tool::Value;
using tool::ValueKind;
using tool::Word;

// Each word is one bit, so a list is the OR of its words: "parents,places" gives 1 | 4 = 5. The
// seven bits together make 127, the value of "all" and the upper limit of --options.
constexpr Word kColumnWords[] = {
    {"parents", 1},          {"dates", 2},    {"places", 4}, {"marriage", 8}, {"address", 16},
    {"husband-surname", 32}, {"couples", 64},
};

// The options' bits of a comma list, or the fault that names the word
// that is no column.
bool takeColumns(ExportRequest& r, Value& v) {
  // These two words count only as the whole text. In "all,dates" the loop below meets "all" as an
  // item and refuses it as an unknown column.
  if (v.text == "all" || v.text == "none") {
    r.options = v.text == "all" ? std::int16_t{127} : std::int16_t{0};
    return true;
  }
  std::int16_t options = 0;
  // An empty item matches no word, so an empty list, "dates," and "dates,,places" are refused. A
  // word given twice sets the same bit again and changes nothing.
  for (std::string_view list = v.text;;) {
    const std::size_t comma = list.find(',');
    const std::string_view item = list.substr(0, comma);
    const auto* bit = std::ranges::find(kColumnWords, item, &Word::word);
    if (bit == std::end(kColumnWords)) {
      v.reason = "--columns: unknown column '" + std::string(item) + "' (the columns are " +
                 tool::wordList(kColumnWords, "and") + ", or all or none alone)";
      return false;
    }
    // The OR of two 16-bit values is an int, hence the cast back; the bits of the table fit
    // easily.
    options = static_cast<std::int16_t>(options | bit->value);
    if (comma == std::string_view::npos) break;
    // Drops the item and its comma: in "dates,places" the comma is at 5, so six characters go and
    // "places" is left.
    list.remove_prefix(comma + 1);
  }
  // Stored only when the whole list has been read, so a refused list leaves the request's options
  // as they were.
  r.options = options;
  return true;
}

// One ASCII character that no number, date or column name holds, and
// that is no quote: a punctuation mark, a blank or a tab.
bool takeDelimiter(ExportRequest& r, Value& v) {
  // The size is in bytes, so a character that takes several bytes in UTF-8 is refused here, as is
  // an empty text.
  if (v.text.size() != 1) return false;
  const char c = v.text[0];
  // The cast keeps a byte above 127 from reaching ispunct as a negative number, for which its
  // behaviour is undefined. The minus is left out because ISO dates hold it, the underscore
  // because column names do.
  const bool usable =
      c == '\t' || c == ' ' ||
      (std::ispunct(static_cast<unsigned char>(c)) != 0 && c != '"' && c != '-' && c != '_');
  r.delimiter = c;
  return usable;
}

// The words of --format: the formats' table, in its order.
std::vector<Word> formatWords() {
  std::vector<Word> words;
  // The size before the push is the word's place in the format table: 0 for the first, 1 for the
  // second. The --format option uses that number as an index into the same table, so no entry may
  // be skipped or reordered here.
  for (const formats::Format& format : formats::formatTable())
    words.push_back({format.word, static_cast<int>(words.size())});
  return words;
}

// The numbers are those of the enumerators, so the option functions can cast a chosen word's
// number straight back to the enum.
constexpr Word kVcardVersionWords[] = {{"4.0", static_cast<int>(formats::vcard::Version::v4)},
                                       {"3.0", static_cast<int>(formats::vcard::Version::v3)}};
constexpr Word kDateWords[] = {{"iso", static_cast<int>(formats::DateStyle::iso)},
                               {"digits", static_cast<int>(formats::DateStyle::digits)}};

// The checks across options, in the order a user meets them.
std::string checkExport(ExportRequest& r, const tool::Given& given) {
  // This call also stores the state file's path in the request, so it is more than a check. Here
  // and below an empty string means no fault, and the first fault found is the one reported.
  if (std::string fault = tool::stateFileOperand(given, r.statePath); !fault.empty()) return fault;
  // The pointer is used without a null test because r.format is either the default or a word taken
  // from the format table. A new default must be in that table too.
  const formats::Format& format = *formats::findFormat(r.format);
  // csv, tsv, json and jsonl: a format of columns other than F4's own.
  const bool lineFormat = format.columns && r.format != "mailmerge";
  const bool tree = r.format == "gedcom";
  // One of each makes 2, which the check for both refuses further down.
  const int livingOptions = given.count("private-living") + given.count("exclude-living");
  // The checks ask what was given, not what the request holds, wherever a value may equal its
  // default: "--delimiter ," with --format json is refused although it changes nothing in the
  // request.
  if (given.has("columns") && given.has("options"))
    return "give either --columns or --options, not both";
  if ((given.has("no-header") || given.has("bom")) && r.format != "csv" && r.format != "tsv")
    return "--no-header and --bom are for --format csv or tsv";
  if (given.has("delimiter") && r.format != "csv") return "--delimiter is for --format csv";
  if (given.has("dates") && r.format == "mailmerge")
    return "--dates is for --format csv, tsv, json or jsonl; mailmerge keeps F4's digits";
  if (given.has("dates") && !format.columns)
    return "--dates is for --format csv, tsv, json or jsonl; " + std::string(r.format) +
           " writes its own dates";
  if (given.has("vcard-version") && r.format != "vcard")
    return "--vcard-version is for --format vcard";
  // Of the formats with columns only mailmerge is refused here; the formats without columns are
  // refused as well.
  if (r.mailing && !lineFormat)
    return "--mailing is for --format csv, tsv, json or jsonl; F4's MailMerge file keeps every "
           "line, and the cards and the family tree have the living rule of their own";
  if (livingOptions > 0 && !tree)
    return "--private-living and --exclude-living are for --format gedcom";
  if (livingOptions > 1) return "give either --private-living or --exclude-living, not both";
  if (r.includeDeceased && r.format != "vcard" && !r.mailing)
    return "--include-deceased is for --format vcard or --mailing";
  // A count above 0 can only mean gedcom at this point, since the other formats have returned
  // above. Plain gedcom without a living option is refused, because the age would have nothing to
  // decide.
  if (given.has("max-age") && r.format != "vcard" && !r.mailing && livingOptions == 0)
    return "--max-age is for --format vcard, --mailing, or gedcom with --private-living or "
           "--exclude-living";
  if (r.listColumns && !format.columns)
    return "--list-columns is not for --format " + std::string(r.format) + ": " +
           (tree ? "a family tree" : "a card") + " has no columns";
  if (r.calcFilter && r.format != "csv" && r.format != "tsv")
    return "--calc-filter is for --format csv or tsv";
  // Both options replace the export with a text of their own, and columnsText can write only one
  // of them.
  if (r.calcFilter && r.listColumns) return "give either --list-columns or --calc-filter, not both";
  return {};
}

// The member is a template argument, so each flag gets a plain function without a capture, in the
// shape the table's entries take. It can only set a flag; --no-header clears one and so has its
// own function.
template <bool ExportRequest::*flag>
bool setFlag(ExportRequest& r, Value&) {
  r.*flag = true;
  return true;
}

const tool::OptionTable<ExportRequest>& table() {
  // Declared before the table that uses it, so it is built first; being static too, it lasts as
  // long as the table does.
  static const std::vector<Word> kFormatWords = formatWords();
  static const tool::OptionTable<ExportRequest> kTable{
      {"vestrope-export", "[STATEFILE]",
       "Write the export of vestrope's F4 without the screen.\n"
       "\n"
       "With STATEFILE the database files are those the suite state names;\n"
       "otherwise NAME.DAT, ADDRESS.DAT, MISC.DAT, INDEX.DAT and SELECT.WRK in DIR.\n",
       "Exit status: 0 done, 1 the export failed (one line on standard error),\n"
       "2 a usage error, 141 the reader of the output went away.\n"},
      {
          {tool::shared::database,
           [](ExportRequest& r, Value& v) {
             r.directory = v.text;
             return true;
           }},
          {tool::shared::selection,
           [](ExportRequest& r, Value& v) {
             r.savedSelection = v.number != 0;
             return true;
           }},
          {tool::shared::order,
           [](ExportRequest& r, Value& v) {
             r.indexOrder = v.number != 0;
             return true;
           }},
          {{.longName = "columns",
            .letter = 'c',
            .kind = ValueKind::text,
            .valueName = "LIST",
            .help = "parents,dates,places,marriage,address,\n"
                    "husband-surname,couples, or all or none\n"
                    "(default: address,husband-surname,couples)"},
           takeColumns},
          {{.longName = "options",
            .kind = ValueKind::number,
            .valueName = "N",
            .takes = "a number",
            .min = 0,
            .max = 127,
            .help = "the columns as F3's option value, 0 to 127"},
           [](ExportRequest& r, Value& v) {
             // The limits of 0 and 127 above make the narrowing to 16 bits lossless.
             r.options = static_cast<std::int16_t>(v.number);
             return true;
           }},
          {{.longName = "format",
            .letter = 'f',
            .kind = ValueKind::words,
            .words = kFormatWords,
            .help = "the output format (default: mailmerge); vcard:\n"
                    "one card for each living person; gedcom: the\n"
                    "family tree, GEDCOM 5.5.1"},
           [](ExportRequest& r, Value& v) {
             // The number is the place formatWords gave the word. The request keeps the table's
             // own word, not the text of the command line.
             r.format = formats::formatTable()[static_cast<std::size_t>(v.number)].word;
             return true;
           }},
          {{.longName = "no-header", .help = "csv, tsv: no header row"},
           [](ExportRequest& r, Value&) {
             r.header = false;
             return true;
           }},
          {{.longName = "bom", .help = "csv, tsv: a UTF-8 byte-order mark first"},
           setFlag<&ExportRequest::byteOrderMark>},
          {{.longName = "delimiter",
            .kind = ValueKind::text,
            .valueName = "CHAR",
            .takes = "one punctuation mark (not \" - or _), a blank or a tab",
            .help = "csv: CHAR between the fields (default: ,)"},
           takeDelimiter},
          {{.longName = "dates",
            .kind = ValueKind::words,
            .words = kDateWords,
            .help = "csv, tsv, json, jsonl: ISO 8601 dates (default)\n"
                    "or the MailMerge file's eight digits"},
           [](ExportRequest& r, Value& v) {
             r.dates = static_cast<formats::DateStyle>(v.number);
             return true;
           }},
          {{.longName = "list-columns",
            .help = "the names of the columns, one a line, in\n"
                    "place of the export"},
           setFlag<&ExportRequest::listColumns>},
          {{.longName = "calc-filter",
            .help = "csv, tsv: LibreOffice's --infilter for the file,\n"
                    "every column but the IDs as text"},
           setFlag<&ExportRequest::calcFilter>},
          {{.longName = "mailing",
            .help = "csv, tsv, json, jsonl: a line for each label\n"
                    "vestrope-labels makes, with its name_line"},
           setFlag<&ExportRequest::mailing>},
          {{.longName = "vcard-version",
            .kind = ValueKind::words,
            .words = kVcardVersionWords,
            .help = "vcard: the version (default: 4.0)"},
           [](ExportRequest& r, Value& v) {
             r.vcardVersion = static_cast<formats::vcard::Version>(v.number);
             return true;
           }},
          {tool::shared::includeDeceased,
           setFlag<&ExportRequest::includeDeceased>,
           {},
           "vcard, --mailing: the deceased too"},
          {tool::shared::maxAge,
           [](ExportRequest& r, Value& v) {
             r.maxAge = v.number;
             return true;
           },
           {},
           "vcard, --mailing, gedcom: born more than N years\n"
           "ago with no death date counts as deceased\n"
           "(0 to 999; default: 110, 0: never)"},
          {{.longName = "private-living", .help = "gedcom: the living as \"Living\", no facts"},
           [](ExportRequest& r, Value&) {
             // This and --exclude-living write the same field, so the later one would win;
             // checkExport refuses the pair before that matters.
             r.living = formats::gedcom::Living::privatized;
             return true;
           }},
          {{.longName = "exclude-living", .help = "gedcom: the living left out"},
           [](ExportRequest& r, Value&) {
             r.living = formats::gedcom::Living::excluded;
             return true;
           }},
          {tool::shared::output,
           [](ExportRequest& r, Value& v) {
             r.output = v.text;
             return true;
           },
           {},
           "write FILE (default, and -: standard output)"},
          {tool::shared::verbose,
           setFlag<&ExportRequest::verbose>,
           {},
           "F4's counts (vcard: the cards', gedcom: the\n"
           "tree's and its damaged links) on standard error"},
      },
      checkExport};
  return kTable;
}

// Begins the messages on `err`; the lines of a format's listing are written without it.
constexpr const char* kProgram = "vestrope-export: ";

// In place of the export: the names of the columns the options give,
// one a line, or the calc filter for the file.
std::string columnsText(db::Database& db, const ExportRequest& request,
                        const formats::FormatChoices& choices) {
  // The columns come from the same choices an export would use, so the list follows --columns,
  // --mailing and the flags as fixed for this database.
  const std::vector<exporting::Column> columns = formats::formatColumns(db, choices);
  std::string text;
  if (request.calcFilter) {
    // The request's delimiter stays a comma for tsv, as --delimiter is refused there, so the tab
    // has to be named here.
    text = formats::calcFilterText(request.format == "tsv" ? '\t' : request.delimiter, columns);
    text.push_back('\n');
  } else {
    for (exporting::Column column : columns)
      text.append(exporting::columnName(column)).push_back('\n');
  }
  return text;
}

formats::FormatChoices choicesOf(const ExportRequest& request,
                                 const exporting::ExportFlags& flags) {
  formats::FormatChoices choices;
  choices.flags = flags;
  choices.order =
      request.indexOrder ? exporting::ExportOrder::byIndex : exporting::ExportOrder::byId;
  choices.dates = request.dates;
  choices.header = request.header;
  choices.byteOrderMark = request.byteOrderMark;
  choices.delimiter = request.delimiter;
  choices.mailing = request.mailing;
  // The rule for today is taken whole first and the user's two settings are laid over it. The
  // other way round, this assignment would wipe them out.
  choices.living = mailing::livingRuleForToday();
  choices.living.includeDeceased = request.includeDeceased;
  choices.living.maxAge = request.maxAge;
  // Cut down to whole seconds: 12:30:45.9 becomes 12:30:45.
  choices.revision = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
  choices.vcardVersion = request.vcardVersion;
  choices.treeLiving = request.living;
  return choices;
}

// The run's output, refused where it would land on a file of the suite
// or where standard output was closed when the program started; the
// fault's line otherwise.
platform::Result<tool::OutputFile> openOutput(const ExportRequest& request,
                                              tool::DatabaseSource& source) {
  // Both refusals come before the open, so a refused name is never opened for writing. The source
  // must be open by now, since its files are what the name is compared with.
  if (std::optional<std::string> refused = tool::refusedOutput(request.output, source))
    return platform::worded(platform::FaultKind::cannotOpen, *refused);
  // What stands in the place of a closed standard output takes the
  // export to nowhere.
  if (tool::isStandardOutput(request.output) && platform::closedAtStart(STDOUT_FILENO))
    return platform::worded(platform::FaultKind::cannotOpen, "standard output is closed", EBADF);
  return tool::OutputFile::open(request.output);
}

int exportRequest(const ExportRequest& request, std::ostream& err) {
  db::Database db;
  // Fills `db` as well as returning the source. The source is kept for the whole run, because a
  // later fault in a database file is put into words by it.
  platform::Result<tool::DatabaseSource> source = tool::openRequested(
      request.statePath, request.directory, request.savedSelection, request.indexOrder, db);
  if (!source) {
    err << kProgram << source.fault().reason << '\n';
    return 1;
  }
  // Opened after the database, so a database that cannot be read ends the run before the output is
  // touched.
  platform::Result<tool::OutputFile> out = openOutput(request, *source);
  if (!out) {
    err << kProgram << out.fault().reason << '\n';
    return 1;
  }
  // Shared by both ways of writing. The output is given up first, whatever the error. A broken
  // pipe then returns its own status without a message, since the reader simply stopped reading;
  // other errors are named with the output and the system's words.
  auto writeFailed = [&](int errorNumber) {
    out->abandon();
    if (errorNumber == EPIPE) return kBrokenPipeStatus;
    err << kProgram << out->displayName() << ": cannot be written ("
        << tool::systemWords(errorNumber) << ")\n";
    return 1;
  };

  // Has to follow openRequested, because the husband's surname setting comes out of the loaded
  // database. From here on the fixed flags count, not request.options.
  const exporting::ExportFlags flags =
      exporting::fixExportFlags(request.options, request.indexOrder, db.useHusbandSurname);
  const formats::FormatChoices choices = choicesOf(request, flags);
  if (request.listColumns || request.calcFilter) {
    platform::WriteStatus written = out->write(columnsText(db, request, choices));
    // Finished only after a good write, so `written` holds the first error of the two steps.
    if (written) written = out->finish();
    if (!written) return writeFailed(written.err());
    return 0;
  }
  const formats::FormatResult result =
      formats::findFormat(request.format)->write(db, choices, *out);
  if (const std::optional<platform::Fault>& fault = result.fault) {
    // Faults fall into three groups. Lack of memory has its fixed line, a fault with a role
    // belongs to a database file and is described by the source, and what remains is taken as a
    // failure of the output and goes to writeFailed.
    const bool noMemory = fault->kind == platform::FaultKind::noMemory;
    if (!noMemory && !tool::roleOf(*fault)) return writeFailed(fault->err);
    out->abandon();
    err << kProgram << (noMemory ? std::string(kNoMemory) : source->describe(*fault)) << '\n';
    return 1;
  }
  // Damage in the records does not fail the run: the status is 0 with or without --verbose.
  // Without it there is at most one summary line, with it a line for each piece of damage.
  if (!request.verbose) {
    if (!result.damageSummary.empty()) err << kProgram << result.damageSummary << '\n';
    return 0;
  }
  for (const std::string& damage : result.damage) err << kProgram << damage << '\n';
  err << kProgram << db.selectedCount << " of " << db.totalCount << " records selected for export";
  // The counts end at the first entry without words, or at the end of the array. The first is set
  // off by a semicolon and the rest by commas: "; 3 cards, 1 left out".
  for (std::size_t i = 0; i < result.counts.size() && !result.counts[i].words.empty(); ++i)
    err << (i == 0 ? "; " : ", ") << result.counts[i].number << ' ' << result.counts[i].words;
  err << '\n';
  for (const std::string& line : result.listing) err << line << '\n';
  return 0;
}

}  // namespace

const tool::OptionTable<ExportRequest>& exportOptions() { return table(); }

ExportArguments parseExportArguments(int argc, const char* const* argv) {
  return table().parse(argc, argv);
}

int runExport(const ExportRequest& request, std::ostream& err) {
  // The whole run is inside the try, so the database, the source and the output are destroyed
  // before the handler writes its line. That frees their memory for the message.
  try {
    return exportRequest(request, err);
  } catch (const std::bad_alloc&) {
    // The output file, given up on the way out, took its temporary file.
    err << kProgram << kNoMemory << '\n';
    return 1;
  }
}

}  // namespace vestrope::cli
