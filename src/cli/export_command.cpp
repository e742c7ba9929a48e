#include "cli/export_command.h"

#include <getopt.h>
#include <sys/stat.h>

#include <charconv>
#include <ostream>
#include <string_view>
#include <system_error>
#include <vector>

#include "cli/output_file.h"
#include "db/file_access.h"
#include "export/export_run.h"
#include "state/suite_state.h"

namespace vestrope::cli {

namespace {

struct ColumnOption {
  std::string_view name;
  std::int16_t bit;
};
constexpr ColumnOption kColumnOptions[] = {
    {"parents", 1},  {"dates", 2},           {"places", 4}, {"marriage", 8},
    {"address", 16}, {"husband-surname", 32}, {"couples", 64},
};

std::optional<std::int16_t> parseColumns(std::string_view list) {
  if (list == "all") return std::int16_t{127};
  if (list == "none") return std::int16_t{0};
  std::int16_t options = 0;
  while (true) {
    const std::size_t comma = list.find(',');
    const std::string_view item = list.substr(0, comma);
    bool known = false;
    for (const ColumnOption& c : kColumnOptions) {
      if (item == c.name) {
        options = static_cast<std::int16_t>(options | c.bit);
        known = true;
      }
    }
    if (!known) return std::nullopt;
    if (comma == std::string_view::npos) return options;
    list.remove_prefix(comma + 1);
  }
}

enum LongOnly { kOptions = 1000, kNoHeader, kBom, kDates };

// The words for an output that would land on a file of the suite.
std::optional<std::string> refusedOutput(const std::string& output, DatabaseSource& source) {
  if (output.empty() || output == "-") return std::nullopt;
  const std::filesystem::path path = output;
  for (db::FileRole role : {db::FileRole::name, db::FileRole::address, db::FileRole::misc,
                            db::FileRole::index, db::FileRole::select}) {
    if (platform::sameFile(path, source.files().resolve(source.name(role)))) {
      const std::string shown = displayName(path);
      const std::string known = source.displayPath(role);
      return shown + ": is the database's " + std::string(db::specOf(role).role) + " file" +
             (known != shown ? " " + known : std::string()) + "; the export is not written over it";
    }
  }
  if (source.statePath() && platform::sameFile(path, *source.statePath()))
    return displayName(path) + ": is the suite state file; the export is not written over it";
  if (auto table = source.setupTablePath(); table && platform::sameFile(path, *table))
    return displayName(path) +
           ": is the printer set-up table; the export is not written over it";
  return std::nullopt;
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
  bool csvOnly = false;
  static const option kLong[] = {
      {"database", required_argument, nullptr, 'd'},
      {"selection", required_argument, nullptr, 's'},
      {"order", required_argument, nullptr, 'r'},
      {"columns", required_argument, nullptr, 'c'},
      {"options", required_argument, nullptr, kOptions},
      {"format", required_argument, nullptr, 'f'},
      {"no-header", no_argument, nullptr, kNoHeader},
      {"bom", no_argument, nullptr, kBom},
      {"dates", required_argument, nullptr, kDates},
      {"output", required_argument, nullptr, 'o'},
      {"verbose", no_argument, nullptr, 'v'},
      {"help", no_argument, nullptr, 'h'},
      {"version", no_argument, nullptr, 'V'},
      {nullptr, 0, nullptr, 0},
  };
  auto fail = [&result](std::string reason) {
    result.usageError = std::move(reason);
    return result;
  };
  opterr = 0;
  optind = 0;  // a fresh scan each call (GNU getopt)
  int c;
  while ((c = getopt_long(argc, argv, ":d:s:r:c:f:o:vhV", kLong, nullptr)) != -1) {
    const std::string_view arg = optarg != nullptr ? optarg : "";
    switch (c) {
      case 'd':
        request.directory = std::string(arg);
        haveDirectory = true;
        break;
      case 's':
        if (arg == "all")
          request.savedSelection = false;
        else if (arg == "saved")
          request.savedSelection = true;
        else
          return fail("--selection takes all or saved, not '" + std::string(arg) + "'");
        break;
      case 'r':
        if (arg == "id")
          request.indexOrder = false;
        else if (arg == "index")
          request.indexOrder = true;
        else
          return fail("--order takes id or index, not '" + std::string(arg) + "'");
        break;
      case 'c': {
        std::optional<std::int16_t> options = parseColumns(arg);
        if (!options) return fail("--columns: unknown column list '" + std::string(arg) + "'");
        request.options = *options;
        haveColumns = true;
        break;
      }
      case kOptions: {
        int value = -1;
        const auto [end, ec] = std::from_chars(arg.data(), arg.data() + arg.size(), value);
        if (ec != std::errc{} || end != arg.data() + arg.size() || value < 0 || value > 127)
          return fail("--options takes a number from 0 to 127, not '" + std::string(arg) + "'");
        request.options = static_cast<std::int16_t>(value);
        haveOptions = true;
        break;
      }
      case 'f':
        if (arg == "mailmerge")
          request.format = Format::mailmerge;
        else if (arg == "csv")
          request.format = Format::csv;
        else if (arg == "json")
          request.format = Format::json;
        else if (arg == "jsonl")
          request.format = Format::jsonl;
        else
          return fail("--format takes mailmerge, csv, json or jsonl, not '" + std::string(arg) +
                      "'");
        break;
      case kNoHeader:
        request.header = false;
        csvOnly = true;
        break;
      case kBom:
        request.byteOrderMark = true;
        csvOnly = true;
        break;
      case kDates:
        if (arg == "iso")
          request.dates = DateStyle::iso;
        else if (arg == "digits")
          request.dates = DateStyle::digits;
        else
          return fail("--dates takes iso or digits, not '" + std::string(arg) + "'");
        haveDates = true;
        break;
      case 'o':
        request.output = std::string(arg);
        break;
      case 'v':
        request.verbose = true;
        break;
      case 'h':
        result.help = true;
        return result;
      case 'V':
        result.version = true;
        return result;
      case ':':
        return fail("option '" + std::string(argv[optind - 1]) + "' needs a value");
      default:
        return fail("unknown option '" +
                    (optopt != 0 ? std::string("-") + static_cast<char>(optopt)
                                 : std::string(argv[optind - 1])) +
                    "'");
    }
  }
  if (optind < argc - 1) return fail("only one STATEFILE may be given");
  if (optind == argc - 1) {
    if (haveDirectory) return fail("give either --database or a STATEFILE, not both");
    request.statePath = std::filesystem::path(argv[optind]);
  }
  if (haveColumns && haveOptions) return fail("give either --columns or --options, not both");
  if (csvOnly && request.format != Format::csv)
    return fail("--no-header and --bom are for --format csv");
  if (haveDates && request.format == Format::mailmerge)
    return fail("--dates is for --format csv, json or jsonl; mailmerge keeps F4's digits");
  result.request = request;
  return result;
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
  auto selection = savedSelection
                       ? db::readSelection(files, source.name(db::FileRole::select), db)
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
      return std::make_unique<CsvFormat>(request.dates, request.header, request.byteOrderMark);
    case Format::json:
      return std::make_unique<JsonFormat>(request.dates, true);
    case Format::jsonl:
      return std::make_unique<JsonFormat>(request.dates, false);
  }
  return nullptr;
}

int runExport(const ExportRequest& request, std::ostream& err) {
  constexpr const char* kProgram = "vestrope-export: ";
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
    err << kProgram << source->describe(*fault) << '\n';
    return 1;
  }
  if (std::optional<std::string> refused = refusedOutput(request.output, *source)) {
    err << kProgram << *refused << '\n';
    return 1;
  }
  std::string error;
  std::optional<OutputFile> out = OutputFile::open(request.output, error);
  if (!out) {
    err << kProgram << error << '\n';
    return 1;
  }

  const ExportFlags flags = fixExportFlags(request.options, request.indexOrder,
                                           db.useHusbandSurname);
  std::unique_ptr<LineFormat> format = makeFormat(request);
  Quiet quiet;
  const ExportOrder order = request.indexOrder ? ExportOrder::byIndex : ExportOrder::byId;
  const ExportResult result = format ? exportPersons(db, flags, order, *format, *out, quiet)
                                     : exportPersons(db, flags, order, *out, quiet);
  if (result.fault) {
    out->abandon();
    if (roleOf(*result.fault))
      err << kProgram << source->describe(*result.fault) << '\n';
    else
      err << kProgram << out->displayName() << ": cannot be written ("
          << systemWords(result.fault->err) << ")\n";
    return 1;
  }
  if (request.verbose) {
    const ExportCounts& n = result.counts;
    err << kProgram << db.selectedCount << " of " << db.totalCount
        << " records selected for export; " << n[counter::lines] << " lines, "
        << n[counter::places] << " places, " << n[counter::marriages] << " marriages, "
        << n[counter::addresses] << " addresses\n";
  }
  return 0;
}

}  // namespace vestrope::cli
