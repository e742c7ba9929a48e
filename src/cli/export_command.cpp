#include "cli/export_command.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <iterator>
#include <new>
#include <ostream>
#include <span>
#include <string_view>
#include <system_error>
#include <vector>

#include "cli/mailing_export.h"
#include "cli/output_file.h"
#include "cli/vcard_export.h"
#include "db/file_access.h"
#include "export/export_line.h"
#include "export/export_run.h"
#include "formats/gedcom.h"
#include "platform/os/command_line.h"
#include "platform/os/program_options.h"
#include "platform/os/standard_streams.h"
#include "state/suite_state.h"

namespace vestrope::cli {

namespace {

// An option's words and the value each stands for.
struct Word {
  std::string_view word;
  int value;
};

// "all or saved", "mailmerge, csv, tsv, json or jsonl".
std::string wordList(std::span<const Word> words, std::string_view last) {
  std::string out;
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (i > 0) out += i + 1 == words.size() ? " " + std::string(last) + " " : ", ";
    out += words[i].word;
  }
  return out;
}

std::optional<int> valueOf(std::span<const Word> words, std::string_view word) {
  for (const Word& w : words)
    if (w.word == word) return w.value;
  return std::nullopt;
}

constexpr Word kColumnWords[] = {
    {"parents", 1},          {"dates", 2},    {"places", 4}, {"marriage", 8}, {"address", 16},
    {"husband-surname", 32}, {"couples", 64},
};

// The options' bits of a comma list, or the fault that names the word
// that is no column.
std::optional<std::int16_t> parseColumns(std::string_view list, std::string& fault) {
  if (list == "all") return std::int16_t{127};
  if (list == "none") return std::int16_t{0};
  std::int16_t options = 0;
  while (true) {
    const std::size_t comma = list.find(',');
    const std::string_view item = list.substr(0, comma);
    const std::optional<int> bit = valueOf(kColumnWords, item);
    if (!bit) {
      fault = "--columns: unknown column '" + std::string(item) + "' (the columns are " +
              wordList(kColumnWords, "and") + ", or all or none alone)";
      return std::nullopt;
    }
    options = static_cast<std::int16_t>(options | *bit);
    if (comma == std::string_view::npos) return options;
    list.remove_prefix(comma + 1);
  }
}

enum OptionId {
  kDatabase,
  kSelection,
  kOrder,
  kColumns,
  kOptions,
  kFormat,
  kNoHeader,
  kBom,
  kDelimiter,
  kDates,
  kListColumns,
  kCalcFilter,
  kMailing,
  kVcardVersion,
  kIncludeDeceased,
  kMaxAge,
  kPrivateLiving,
  kExcludeLiving,
  kOutput,
  kVerbose,
  kHelp,
  kVersion,
};

constexpr platform::OptionSpec kOptionSpecs[] = {
    {"database", 'd', true, kDatabase},
    {"selection", 's', true, kSelection},
    {"order", 'r', true, kOrder},
    {"columns", 'c', true, kColumns},
    {"options", 0, true, kOptions},
    {"format", 'f', true, kFormat},
    {"no-header", 0, false, kNoHeader},
    {"bom", 0, false, kBom},
    {"delimiter", 0, true, kDelimiter},
    {"dates", 0, true, kDates},
    {"list-columns", 0, false, kListColumns},
    {"calc-filter", 0, false, kCalcFilter},
    {"mailing", 0, false, kMailing},
    {"vcard-version", 0, true, kVcardVersion},
    {"include-deceased", 0, false, kIncludeDeceased},
    {"max-age", 0, true, kMaxAge},
    {"private-living", 0, false, kPrivateLiving},
    {"exclude-living", 0, false, kExcludeLiving},
    {"output", 'o', true, kOutput},
    {"verbose", 'v', false, kVerbose},
    {"help", 'h', false, kHelp},
    {"version", 'V', false, kVersion},
};

constexpr Word kSelectionWords[] = {{"all", 0}, {"saved", 1}};
constexpr Word kOrderWords[] = {{"id", 0}, {"index", 1}};
constexpr Word kFormatWords[] = {
    {"mailmerge", static_cast<int>(Format::mailmerge)},
    {"csv", static_cast<int>(Format::csv)},
    {"tsv", static_cast<int>(Format::tsv)},
    {"json", static_cast<int>(Format::json)},
    {"jsonl", static_cast<int>(Format::jsonl)},
    {"vcard", static_cast<int>(Format::vcard)},
    {"gedcom", static_cast<int>(Format::gedcom)},
};
constexpr Word kVcardVersionWords[] = {{"4.0", static_cast<int>(vcard::Version::v4)},
                                       {"3.0", static_cast<int>(vcard::Version::v3)}};
constexpr Word kDateWords[] = {{"iso", static_cast<int>(DateStyle::iso)},
                               {"digits", static_cast<int>(DateStyle::digits)}};

// An option that takes one of a few words, and what its value sets.
struct WordOption {
  OptionId id;
  std::string_view name;
  std::span<const Word> words;
  void (*take)(ExportRequest&, int);
};
constexpr WordOption kWordOptions[] = {
    {kSelection, "--selection", kSelectionWords,
     [](ExportRequest& r, int v) { r.savedSelection = v != 0; }},
    {kOrder, "--order", kOrderWords, [](ExportRequest& r, int v) { r.indexOrder = v != 0; }},
    {kFormat, "--format", kFormatWords,
     [](ExportRequest& r, int v) { r.format = static_cast<Format>(v); }},
    {kDates, "--dates", kDateWords,
     [](ExportRequest& r, int v) { r.dates = static_cast<DateStyle>(v); }},
    {kVcardVersion, "--vcard-version", kVcardVersionWords,
     [](ExportRequest& r, int v) { r.vcardVersion = static_cast<vcard::Version>(v); }},
};

// One ASCII character that no number, date or column name holds, and
// that is no quote: a punctuation mark, a blank or a tab.
bool usableDelimiter(std::string_view arg) {
  if (arg.size() != 1) return false;
  const char c = arg[0];
  if (c == '\t' || c == ' ') return true;
  return std::ispunct(static_cast<unsigned char>(c)) != 0 && c != '"' && c != '-' && c != '_';
}

class Quiet final : public ExportObserver {};

}  // namespace

ExportArguments parseExportArguments(int argc, char** argv) {
  ExportArguments result;
  ExportRequest request;
  bool haveDirectory = false;
  bool haveColumns = false;
  bool haveOptions = false;
  bool haveDates = false;
  bool haveDelimiter = false;
  bool separatedOnly = false;
  bool cardsOnly = false;
  bool haveMaxAge = false;
  int livingOptions = 0;
  auto fail = [&result](std::string reason) {
    result.usageError = std::move(reason);
    return result;
  };
  const platform::CommandLine line = platform::readCommandLine(kOptionSpecs, argc, argv);
  for (const platform::GivenOption& option : line.options) {
    const std::string& arg = option.value;
    const auto id = static_cast<OptionId>(option.id);
    if (const auto* w = std::ranges::find(kWordOptions, id, &WordOption::id);
        w != std::end(kWordOptions)) {
      const std::optional<int> value = valueOf(w->words, arg);
      if (!value)
        return fail(std::string(w->name) + " takes " + wordList(w->words, "or") + ", not '" + arg +
                    "'");
      w->take(request, *value);
      haveDates = haveDates || id == kDates;
      cardsOnly = cardsOnly || id == kVcardVersion;
      continue;
    }
    switch (id) {
      case kDatabase:
        request.directory = arg;
        haveDirectory = true;
        break;
      case kColumns: {
        std::string fault;
        std::optional<std::int16_t> options = parseColumns(arg, fault);
        if (!options) return fail(fault);
        request.options = *options;
        haveColumns = true;
        break;
      }
      case kOptions: {
        int value = -1;
        const auto [end, ec] = std::from_chars(arg.data(), arg.data() + arg.size(), value);
        if (ec != std::errc{} || end != arg.data() + arg.size() || value < 0 || value > 127)
          return fail("--options takes a number from 0 to 127, not '" + arg + "'");
        request.options = static_cast<std::int16_t>(value);
        haveOptions = true;
        break;
      }
      case kNoHeader:
        request.header = false;
        separatedOnly = true;
        break;
      case kBom:
        request.byteOrderMark = true;
        separatedOnly = true;
        break;
      case kDelimiter:
        if (!usableDelimiter(arg))
          return fail(
              "--delimiter takes one punctuation mark (not \" - or _), a blank or a tab, not '" +
              arg + "'");
        request.delimiter = arg[0];
        haveDelimiter = true;
        break;
      case kListColumns:
        request.listColumns = true;
        break;
      case kCalcFilter:
        request.calcFilter = true;
        break;
      case kMailing:
        request.mailing = true;
        break;
      case kIncludeDeceased:
        request.includeDeceased = true;
        break;
      case kMaxAge: {
        int value = -1;
        const auto [end, ec] = std::from_chars(arg.data(), arg.data() + arg.size(), value);
        if (ec != std::errc{} || end != arg.data() + arg.size() || value < 0 || value > 999)
          return fail("--max-age takes a number of years from 0 to 999, not '" + arg + "'");
        request.maxAge = value;
        haveMaxAge = true;
        break;
      }
      case kPrivateLiving:
      case kExcludeLiving:
        request.living = id == kPrivateLiving ? formats::gedcom::Living::privatized
                                              : formats::gedcom::Living::excluded;
        ++livingOptions;
        break;
      case kOutput:
        request.output = arg;
        break;
      case kVerbose:
        request.verbose = true;
        break;
      case kHelp:
        result.help = true;
        return result;
      case kVersion:
        result.version = true;
        return result;
      default:
        break;
    }
  }
  if (!line.fault.empty()) return fail(line.fault);
  if (line.operands.size() > 1) return fail("only one STATEFILE may be given");
  if (line.operands.size() == 1) {
    if (haveDirectory) return fail("give either --database or a STATEFILE, not both");
    request.statePath = std::filesystem::path(line.operands.front());
  }
  if (haveColumns && haveOptions) return fail("give either --columns or --options, not both");
  if (separatedOnly && request.format != Format::csv && request.format != Format::tsv)
    return fail("--no-header and --bom are for --format csv or tsv");
  if (haveDelimiter && request.format != Format::csv)
    return fail("--delimiter is for --format csv");
  if (haveDates && request.format == Format::mailmerge)
    return fail("--dates is for --format csv, tsv, json or jsonl; mailmerge keeps F4's digits");
  if (haveDates && (request.format == Format::vcard || request.format == Format::gedcom))
    return fail("--dates is for --format csv, tsv, json or jsonl; " +
                std::string(request.format == Format::vcard ? "vcard" : "gedcom") +
                " writes its own dates");
  if (cardsOnly && request.format != Format::vcard)
    return fail("--vcard-version is for --format vcard");
  const bool lineFormat = request.format != Format::mailmerge && request.format != Format::vcard &&
                          request.format != Format::gedcom;
  if (request.mailing && !lineFormat)
    return fail(
        "--mailing is for --format csv, tsv, json or jsonl; F4's MailMerge file keeps every "
        "line, and the cards and the family tree have the living rule of their own");
  if (livingOptions > 0 && request.format != Format::gedcom)
    return fail("--private-living and --exclude-living are for --format gedcom");
  if (livingOptions > 1) return fail("give either --private-living or --exclude-living, not both");
  if (request.includeDeceased && request.format != Format::vcard && !request.mailing)
    return fail("--include-deceased is for --format vcard or --mailing");
  if (haveMaxAge && request.format != Format::vcard && !request.mailing && livingOptions == 0)
    return fail(
        "--max-age is for --format vcard, --mailing, or gedcom with --private-living or "
        "--exclude-living");
  if (request.listColumns && request.format == Format::vcard)
    return fail("--list-columns is not for --format vcard: a card has no columns");
  if (request.listColumns && request.format == Format::gedcom)
    return fail("--list-columns is not for --format gedcom: a family tree has no columns");
  if (request.calcFilter && request.format != Format::csv && request.format != Format::tsv)
    return fail("--calc-filter is for --format csv or tsv");
  if (request.calcFilter && request.listColumns)
    return fail("give either --list-columns or --calc-filter, not both");
  result.request = request;
  return result;
}

std::optional<std::string> refusedOutput(const std::string& output, DatabaseSource& source,
                                         std::string_view notWritten) {
  if (output.empty() || output == "-") return std::nullopt;
  const std::filesystem::path path = output;
  for (db::FileRole role : {db::FileRole::name, db::FileRole::address, db::FileRole::misc,
                            db::FileRole::index, db::FileRole::select}) {
    if (platform::sameFile(path, source.files().resolve(source.name(role)))) {
      const std::string shown = displayName(path);
      const std::string known = source.displayPath(role);
      return shown + ": is the database's " + std::string(db::specOf(role).role) + " file" +
             (known != shown ? " " + known : std::string()) + "; " + std::string(notWritten);
    }
  }
  if (source.statePath() && platform::sameFile(path, *source.statePath()))
    return displayName(path) + ": is the suite state file; " + std::string(notWritten);
  if (auto table = source.setupTablePath(); table && platform::sameFile(path, *table))
    return displayName(path) + ": is the printer set-up table; " + std::string(notWritten);
  // Any suite's state, under any name, is kept as the one given is: a
  // mistyped -o must not cost a user the state of their work.
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && readStateFile(path))
    return displayName(path) + ": is a suite state file; " + std::string(notWritten);
  return std::nullopt;
}

std::optional<platform::Fault> openDatabase(DatabaseSource& source, bool savedSelection,
                                            bool indexOrder, db::Database& db) {
  platform::FileTable& files = source.files();
  auto name = db::openName(files, source.name(db::FileRole::name));
  if (!name) return name.fault();
  db.take(*name);
  auto address = db::openAddress(files, source.name(db::FileRole::address), db);
  if (!address) return address.fault();
  db.take(*address);
  auto misc = db::openMisc(files, source.name(db::FileRole::misc), db);
  if (!misc) return misc.fault();
  db.take(*misc);
  auto selection = savedSelection ? db::readSelection(files, source.name(db::FileRole::select), db)
                                  : db::selectAll(db);
  if (!selection) return selection.fault();
  if (selection->cutShort) return selection->cutShort;
  db.take(std::move(*selection));
  if (indexOrder) {
    auto index = db::openIndex(files, source.name(db::FileRole::index), db);
    if (!index) return index.fault();
    db.take(*index);
  }
  return std::nullopt;
}

std::unique_ptr<LineFormat> makeFormat(const ExportRequest& request) {
  switch (request.format) {
    case Format::mailmerge:
      return nullptr;
    case Format::csv:
      return std::make_unique<CsvFormat>(request.dates, request.header, request.byteOrderMark,
                                         Separation{request.delimiter, true, "\r\n"});
    case Format::tsv:
      return std::make_unique<CsvFormat>(request.dates, request.header, request.byteOrderMark,
                                         kTabSeparated);
    case Format::json:
      return std::make_unique<JsonFormat>(request.dates, true);
    case Format::jsonl:
      return std::make_unique<JsonFormat>(request.dates, false);
    case Format::vcard:
    case Format::gedcom:
      // A card or a family tree is made of persons, not of lines.
      return nullptr;
  }
  return nullptr;
}

std::string calcFilterText(char delimiter, std::span<const Column> columns) {
  std::string out = "CSV:" + std::to_string(static_cast<unsigned char>(delimiter)) + ",34,76,1,";
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const Column c = columns[i];
    const bool number = c == Column::id || c == Column::parent1Id || c == Column::parent2Id ||
                        c == Column::spouseId;
    if (i > 0) out.push_back('/');
    // 1 the standard format, 2 text.
    out.append(std::to_string(i + 1)).append(number ? "/1" : "/2");
  }
  return out;
}

namespace {

constexpr const char* kProgram = "vestrope-export: ";

// The family tree of the run; the fault of a database file or the output.
std::optional<platform::Fault> exportTree(db::Database& db, ExportOrder order,
                                          const ExportRequest& request, LineSink& out,
                                          std::ostream& err) {
  namespace gedcom = formats::gedcom;
  gedcom::TreeOptions options;
  options.rule = mailing::livingRuleForToday();
  options.rule.maxAge = request.maxAge;
  options.living = request.living;
  const gedcom::TreeResult built = gedcom::buildTree(db, order, options);
  if (built.fault) return built.fault;
  const gedcom::Tree& tree = built.tree;
  if (std::optional<platform::Fault> fault =
          gedcom::writeGedcom(db, tree, {platform::suiteVersion(), options.rule.today}, out))
    return fault;
  const gedcom::TreeCounts& n = tree.counts;
  if (request.verbose) {
    for (const gedcom::Damage& damage : tree.damage)
      err << kProgram << gedcom::describe(damage) << '\n';
    err << kProgram << db.selectedCount << " of " << db.totalCount
        << " records selected for export; " << tree.individuals.size() << " individuals, "
        << tree.families.size() << " families, " << n.living
        << (request.living == gedcom::Living::excluded ? " living left out, "
                                                       : " living made private, ")
        << n.emptyRecords << " empty records left out\n";
  } else if (!tree.damage.empty()) {
    err << kProgram << tree.damage.size()
        << " links of a damaged database left out (-v lists them)\n";
  }
  return std::nullopt;
}

int exportRequest(const ExportRequest& request, std::ostream& err) {
  std::optional<DatabaseSource> source;
  if (request.statePath) {
    std::string error;
    source = DatabaseSource::fromState(*request.statePath, error);
    if (!source) {
      err << kProgram << error << '\n';
      return 1;
    }
  } else {
    source = DatabaseSource::inDirectory(request.directory);
  }

  db::Database db;
  if (std::optional<platform::Fault> fault =
          openDatabase(*source, request.savedSelection, request.indexOrder, db)) {
    if (fault->kind == platform::FaultKind::noMemory) {
      err << kProgram << kNoMemory << '\n';
      return 1;
    }
    err << kProgram << source->describe(*fault) << '\n';
    return 1;
  }
  if (std::optional<std::string> refused = refusedOutput(request.output, *source)) {
    err << kProgram << *refused << '\n';
    return 1;
  }
  // Standard output was closed when the program started, and what stands
  // in its place takes the export to nowhere.
  const bool toStandardOutput = request.output.empty() || request.output == "-";
  if (toStandardOutput && platform::closedAtStart(STDOUT_FILENO)) {
    err << kProgram << "standard output is closed\n";
    return 1;
  }
  std::string error;
  std::optional<OutputFile> out = OutputFile::open(request.output, error);
  if (!out) {
    err << kProgram << error << '\n';
    return 1;
  }
  auto writeFailed = [&](int errorNumber) {
    out->abandon();
    if (errorNumber == EPIPE) return kBrokenPipeStatus;
    err << kProgram << out->displayName() << ": cannot be written (" << systemWords(errorNumber)
        << ")\n";
    return 1;
  };

  const ExportFlags flags =
      fixExportFlags(request.options, request.indexOrder, db.useHusbandSurname);
  if (request.listColumns || request.calcFilter) {
    const std::vector<Column> columns =
        request.mailing ? mailingColumns(db, flags) : ExportLineBuilder(db, flags).columns();
    std::string text;
    if (request.calcFilter) {
      text = calcFilterText(request.format == Format::tsv ? '\t' : request.delimiter, columns);
      text.push_back('\n');
    } else {
      for (Column column : columns) text.append(columnName(column)).push_back('\n');
    }
    if (!out->write(text) || !out->finish()) return writeFailed(out->lastErrno());
    return 0;
  }
  auto runFailed = [&](const platform::Fault& fault) {
    const bool noMemory = fault.kind == platform::FaultKind::noMemory;
    if (!noMemory && !roleOf(fault)) return writeFailed(fault.err);
    out->abandon();
    if (noMemory)
      err << kProgram << kNoMemory << '\n';
    else
      err << kProgram << source->describe(fault) << '\n';
    return 1;
  };
  const ExportOrder order = request.indexOrder ? ExportOrder::byIndex : ExportOrder::byId;
  if (request.format == Format::vcard) {
    VcardRun run;
    run.version = request.vcardVersion;
    run.husbandSurname = flags.husbandSurname;
    run.living = mailing::livingRuleForToday();
    run.living.includeDeceased = request.includeDeceased;
    run.living.maxAge = request.maxAge;
    run.revision = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
    const VcardResult cards = exportCards(db, order, run, *out);
    if (cards.fault) return runFailed(*cards.fault);
    if (request.verbose) {
      const VcardCounts& n = cards.counts;
      err << kProgram << db.selectedCount << " of " << db.totalCount
          << " records selected for export; " << n.cards << " cards, " << n.deceased
          << " deceased left out, " << n.withoutName << " without a name, " << n.withoutAddress
          << " without an address\n";
    }
    return 0;
  }
  if (request.format == Format::gedcom) {
    if (std::optional<platform::Fault> fault = exportTree(db, order, request, *out, err))
      return runFailed(*fault);
    return 0;
  }
  std::unique_ptr<LineFormat> format = makeFormat(request);
  if (request.mailing) {
    MailingRun run;
    run.flags = flags;
    run.living = mailing::livingRuleForToday();
    run.living.includeDeceased = request.includeDeceased;
    run.living.maxAge = request.maxAge;
    const MailingResult letters = exportMailing(db, order, run, *format, *out);
    if (letters.fault) return runFailed(*letters.fault);
    if (request.verbose) {
      const mailing::LabelCounts& n = letters.counts;
      err << kProgram << db.selectedCount << " of " << db.totalCount
          << " records selected for export; " << n.labels << " lines, " << n.deceased
          << " deceased, " << n.withoutAddress << " without an address, " << n.couplesCombined
          << " couples combined\n";
      for (const mailing::Listed& l : letters.listed)
        err << "  " << mailing::listingWords(l.why) << ": " << l.id << " " << l.name << '\n';
    }
    return 0;
  }
  Quiet quiet;
  const ExportResult result = format ? exportPersons(db, flags, order, *format, *out, quiet)
                                     : exportPersons(db, flags, order, *out, quiet);
  if (result.fault) return runFailed(*result.fault);
  if (request.verbose) {
    const ExportCounts& n = result.counts;
    err << kProgram << db.selectedCount << " of " << db.totalCount
        << " records selected for export; " << n[counter::lines] << " lines, " << n[counter::places]
        << " places, " << n[counter::marriages] << " marriages, " << n[counter::addresses]
        << " addresses\n";
  }
  return 0;
}

}  // namespace

int runExport(const ExportRequest& request, std::ostream& err) {
  try {
    return exportRequest(request, err);
  } catch (const std::bad_alloc&) {
    // The output file, given up on the way out, took its temporary file.
    err << kProgram << kNoMemory << '\n';
    return 1;
  }
}

}  // namespace vestrope::cli
