/*
 * Takes the command-line export from its arguments to the finished file. Parsing yields a request,
 * a usage error, or a wish for help or the version; only a request can be run, and the run reports
 * through a status and an error stream. Some tests stop at the parsed request and compare its
 * fields or the error text. The others build a database in a temporary directory, run the request
 * on it and compare the file written, for the mail merge by way of a table of expected values.
 */
#include "cli/export_command.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "export/export_fixture.h"
#include "export/golden_table.h"
#include "support/db_builder.h"
#include "support/demo_database.h"
#include "support/sample_state.h"

namespace vestrope {
namespace {

// The program's arguments as a test gives them.
cli::ExportArguments parse(std::vector<std::string> args) {
  // The program name goes in before the pointers are taken, because inserting can move the
  // strings. The pointers lead into args, which ends with this function, so a parsed result that
  // kept one would dangle.
  args.insert(args.begin(), "vestrope-export");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  // As in main, a null follows the last argument and is not part of the count.
  argv.push_back(nullptr);
  return cli::parseExportArguments(static_cast<int>(args.size()), argv.data());
}

// Runs the program over `source` (-d DIR or a state file) into a file.
std::string exportFile(const testdb::TempDir& dir, std::vector<std::string> args,
                       std::string& errors, int& status) {
  const std::string out = (dir / "out.txt").string();
  args.push_back("-o");
  args.push_back(out);
  // An earlier run's file must not pass for this run's output when the program writes nothing.
  std::filesystem::remove(out);
  cli::ExportArguments parsed = parse(std::move(args));
  EXPECT_TRUE(parsed.request) << parsed.usageError;
  // ASSERT cannot be used here, since it returns without a value and this function returns a
  // string. On this path status and errors keep what the caller put in them, which is why callers
  // start status at -1.
  if (!parsed.request) return {};
  std::ostringstream err;
  status = cli::runExport(*parsed.request, err);
  errors = err.str();
  return support::readFile(out);
}

TEST(CliExport, MailMergeIsF4sFileForEveryOptionSelectionAndOrder) {
  const std::map<std::string, std::string> expected = support::readGoldenTable();
  ASSERT_FALSE(expected.empty());
  int differing = 0;
  int compared = 0;
  testdb::TempDir out;
  auto runAll = [&](const std::string& label, const std::vector<std::string>& source) {
    // One source gives 128 option values times 2 selections times 2 orders, so 512 files. The
    // characters '1' and '2' go into the table's key as they are and are turned into words for the
    // command line.
    for (int options = 0; options < 128; ++options) {
      for (char selection : {'1', '2'}) {
        for (char order : {'1', '2'}) {
          std::vector<std::string> args = source;
          args.insert(args.end(),
                      {"-s", selection == '1' ? "all" : "saved", "-r",
                       order == '1' ? "index" : "id", "--options", std::to_string(options)});
          std::string errors;
          int status = -1;
          const std::string file = exportFile(out, args, errors, status);
          EXPECT_EQ(status, 0) << errors;
          const std::string key = support::goldenKey(label, options, selection, order);
          auto found = expected.find(key);
          // This ASSERT leaves only the lambda, so a missing key cuts one source short and the
          // others still run; the total at the end then falls below 2048. Differences are counted
          // rather than reported one by one.
          ASSERT_NE(found, expected.end()) << key;
          if (support::goldenValue(file) != found->second) ++differing;
          ++compared;
        }
      }
    }
  };
  {
    testdb::TempDir demo;
    // The local variable demo does not get in the way of demo:: here, because a name before :: is
    // looked up among namespaces and types only.
    const auto made = demo::createDemoDatabase(demo.path());
    ASSERT_TRUE(made) << made.fault().reason;
    ASSERT_EQ(made->result, demo::DemoResult::created) << made->message;
    runAll("demo2", {"-d", demo.path().string()});
    // The layout-1 copy through a state file that names it.
    state::SuiteState state = support::sampleSuiteState();
    state.fileNames[3] = state::FixedText(14);
    state.fileNames[3].store(demo::kAddressLayout1File);
    ASSERT_TRUE(state::writeStateFile(demo / "LAYOUT1.STA", state));
    runAll("demo1", {(demo / "LAYOUT1.STA").string()});
  }
  for (std::int16_t layout : {0, 2}) {
    testdb::TempDir dir;
    testdb::TestDatabase data = support::family();
    // The index runs from 22 down to 1 so that index order differs from id order; with both the
    // same, mixing up the two orders would go unseen.
    for (std::int16_t id = 22; id >= 1; --id) data.index.push_back(id);
    data.selected = {1, 3, 4, 8, 10, 12, 14, 20, 22};
    ASSERT_TRUE(testdb::writeDatabase(dir.path(), data, layout));
    runAll("family" + std::to_string(layout), {"-d", dir.path().string()});
  }
  // Four sources of 512 files each: demo2, demo1, family0 and family2. The count shows that no
  // combination was skipped, without which zero differences would prove little.
  EXPECT_EQ(compared, 2048);
  EXPECT_EQ(differing, 0);
}

TEST(CliExport, ColumnsNameTheOptionsBits) {
  struct Case {
    std::vector<std::string> args;
    int options;
  };
  // The options are one number made of bits, and the names add theirs up in whatever order they
  // are given. Parents and places make 5, the other five columns make 122, and together they are
  // the 127 of all. With no option the value is 112, that is 16 + 32 + 64.
  const std::vector<Case> cases = {
      {{}, 112},
      {{"-c", "all"}, 127},
      {{"-c", "none"}, 0},
      {{"-c", "parents,places"}, 5},
      {{"--columns", "marriage,husband-surname,dates,couples,address"}, 122},
      {{"--options", "9"}, 9},
  };
  for (const Case& c : cases) {
    cli::ExportArguments parsed = parse(c.args);
    ASSERT_TRUE(parsed.request) << parsed.usageError;
    EXPECT_EQ(parsed.request->options, c.options);
  }
}

TEST(CliExport, UsageErrorsSayWhy) {
  struct Case {
    std::vector<std::string> args;
    std::string reason;
  };
  // Where no -f is given, the checks between options go by the default format, mailmerge, so --bom
  // alone is already refused. A unique prefix is reported under its full name, as --he=foo is
  // under --help, while an ambiguous one is quoted as typed without its value, as --o=1 is quoted
  // as --o. The texts are compared whole, so a change of wording in the parser has to be made here
  // too.
  const std::vector<Case> cases = {
      // The option errors in GNU getopt_long's words.
      {{"-x"}, "invalid option -- 'x'"},
      {{"--bogus=1"}, "unrecognized option '--bogus=1'"},
      {{"-d"}, "option requires an argument -- 'd'"},
      {{"--database"}, "option '--database' requires an argument"},
      {{"--help=foo"}, "option '--help' doesn't allow an argument"},
      {{"--he=foo"}, "option '--help' doesn't allow an argument"},
      {{"--da", "x"}, "option '--da' is ambiguous; possibilities: '--database' '--dates'"},
      {{"--o=1"}, "option '--o' is ambiguous; possibilities: '--order' '--options' '--output'"},
      // The values.
      {{"-s", "some"}, "--selection takes all or saved, not 'some'"},
      {{"-r", "name"}, "--order takes id or index, not 'name'"},
      // An empty name is no file (standard output is -), as in vestrope-labels.
      {{"-o", ""}, "--output takes a file name, or - for standard output, not ''"},
      {{"--output="}, "--output takes a file name, or - for standard output, not ''"},
      {{"-c", "address,bogus"},
       "--columns: unknown column 'bogus' (the columns are parents, dates, places, marriage, "
       "address, husband-surname and couples, or all or none alone)"},
      {{"-c", ""},
       "--columns: unknown column '' (the columns are parents, dates, places, marriage, "
       "address, husband-surname and couples, or all or none alone)"},
      {{"--options", "128"}, "--options takes a number from 0 to 127, not '128'"},
      {{"--options", "7x"}, "--options takes a number from 0 to 127, not '7x'"},
      {{"-c", "all", "--options", "1"}, "give either --columns or --options, not both"},
      {{"-f", "xml"},
       "--format takes mailmerge, csv, tsv, json, jsonl, vcard or gedcom, not 'xml'"},
      {{"--bom"}, "--no-header and --bom are for --format csv or tsv"},
      {{"-f", "json", "--no-header"}, "--no-header and --bom are for --format csv or tsv"},
      {{"-f", "tsv", "--delimiter", ";"}, "--delimiter is for --format csv"},
      {{"--dates", "iso"},
       "--dates is for --format csv, tsv, json or jsonl; mailmerge keeps F4's digits"},
      {{"-f", "csv", "--dates", "roman"}, "--dates takes iso or digits, not 'roman'"},
      {{"--include-deceased"}, "--include-deceased is for --format vcard or --mailing"},
      {{"-f", "csv", "--max-age", "90"},
       "--max-age is for --format vcard, --mailing, or gedcom with --private-living or "
       "--exclude-living"},
      {{"-f", "gedcom", "--max-age", "90"},
       "--max-age is for --format vcard, --mailing, or gedcom with --private-living or "
       "--exclude-living"},
      {{"-f", "csv", "--vcard-version", "3.0"}, "--vcard-version is for --format vcard"},
      {{"--mailing"},
       "--mailing is for --format csv, tsv, json or jsonl; F4's MailMerge file keeps every line, "
       "and the cards and the family tree have the living rule of their own"},
      {{"-f", "vcard", "--mailing"},
       "--mailing is for --format csv, tsv, json or jsonl; F4's MailMerge file keeps every line, "
       "and the cards and the family tree have the living rule of their own"},
      {{"-f", "json", "--calc-filter"}, "--calc-filter is for --format csv or tsv"},
      {{"-f", "csv", "--calc-filter", "--list-columns"},
       "give either --list-columns or --calc-filter, not both"},
      {{"-f", "vcard", "--exclude-living"},
       "--private-living and --exclude-living are for --format gedcom"},
      {{"-f", "gedcom", "--private-living", "--exclude-living"},
       "give either --private-living or --exclude-living, not both"},
      {{"-f", "gedcom", "--dates", "iso"},
       "--dates is for --format csv, tsv, json or jsonl; gedcom writes its own dates"},
      {{"-f", "gedcom", "--list-columns"},
       "--list-columns is not for --format gedcom: a family tree has no columns"},
      {{"-f", "vcard", "--vcard-version", "2.1"}, "--vcard-version takes 4.0 or 3.0, not '2.1'"},
      {{"-f", "vcard", "--max-age", "-1"},
       "--max-age takes a number of years from 0 to 999, not '-1'"},
      {{"-f", "vcard", "--dates", "iso"},
       "--dates is for --format csv, tsv, json or jsonl; vcard writes its own dates"},
      {{"-f", "vcard", "--list-columns"},
       "--list-columns is not for --format vcard: a card has no columns"},
      {{"-d", "x", "STATE"}, "give either --database or a STATEFILE, not both"},
      {{"A", "B"}, "only one STATEFILE may be given"},
      // The first fault stops the reading, before a help after it.
      {{"-f", "xml", "--help"},
       "--format takes mailmerge, csv, tsv, json, jsonl, vcard or gedcom, not 'xml'"},
  };
  for (const Case& c : cases) {
    cli::ExportArguments parsed = parse(c.args);
    EXPECT_FALSE(parsed.request) << c.args.front();
    EXPECT_EQ(parsed.usageError, c.reason) << c.args.front();
  }
  EXPECT_TRUE(parse({"-h"}).help);
  // The prefix --he is enough for help, and reading stops there, so the unknown option after it is
  // not reported.
  EXPECT_TRUE(parse({"--he", "--bogus"}).help);
  EXPECT_TRUE(parse({"--version"}).version);
}

TEST(CliExport, DelimitersAPunctuationMarkABlankOrATab) {
  for (const char* good : {";", "|", "\t", " ", ":", ","}) {
    cli::ExportArguments parsed = parse({"-f", "csv", "--delimiter", good});
    ASSERT_TRUE(parsed.request) << parsed.usageError;
    EXPECT_EQ(parsed.request->delimiter, good[0]);
  }
  // What a quote, a number, a date or a column name holds, and more than
  // one character.
  for (const char* bad : {"\"", "-", "_", "a", "7", "", ";;", "\n", "\xC2\xA7"}) {
    // The last of these is a single character to the reader but two bytes in UTF-8, and the
    // delimiter is held as one char, so it is refused like ;; is.
    cli::ExportArguments parsed = parse({"-f", "csv", "--delimiter", bad});
    EXPECT_FALSE(parsed.request) << bad;
    EXPECT_EQ(parsed.usageError,
              "--delimiter takes one punctuation mark (not \" - or _), a blank "
              "or a tab, not '" +
                  std::string(bad) + "'");
  }
}

// A unique prefix names its option; letters group, a value may follow
// its letter or '='; options and the operand stand in any order.
TEST(CliExport, OptionsAreReadAsGnuToolsReadThem) {
  struct Case {
    std::vector<std::string> args;
    std::string_view format;
    bool verbose;
    std::string output;
    bool state;
  };
  // In -vfcsv the v takes no value, so f follows it and takes the rest, csv. In -vf json nothing
  // is left after f, so it takes the next argument. After -- a leading dash no longer marks an
  // option, which makes -S.STA the state file. An option that needs a value takes whatever comes
  // next: -o -v writes to a file named -v and does not turn verbose on.
  const std::vector<Case> cases = {
      {{"--form=tsv"}, "tsv", false, "-", false},
      {{"-vfcsv"}, "csv", true, "-", false},
      {{"-vf", "json", "-oout"}, "json", true, "out", false},
      {{"S.STA", "--verb", "--format", "jsonl"}, "jsonl", true, "-", true},
      {{"--output=-", "--", "-S.STA"}, "mailmerge", false, "-", true},
      {{"-o", "-v"}, "mailmerge", false, "-v", false},
  };
  for (const Case& c : cases) {
    cli::ExportArguments parsed = parse(c.args);
    ASSERT_TRUE(parsed.request) << c.args.front() << ": " << parsed.usageError;
    EXPECT_EQ(parsed.request->format, c.format) << c.args.front();
    EXPECT_EQ(parsed.request->verbose, c.verbose) << c.args.front();
    EXPECT_EQ(parsed.request->output, c.output) << c.args.front();
    EXPECT_EQ(parsed.request->statePath.has_value(), c.state) << c.args.front();
  }
}

// The names the chosen columns give, and the ADDRESS layout: five address
// lines in layout 1, six in layout 2.
TEST(CliExport, ListColumnsNamesWhatTheOptionsAndTheLayoutGive) {
  for (std::int16_t layout : {0, 2}) {
    testdb::TempDir dir;
    ASSERT_TRUE(testdb::writeDatabase(dir.path(), support::family(), layout));
    std::string errors;
    int status = -1;
    // The address option brings the phone column as well as the address lines, and the first four
    // names stay even with -c none.
    EXPECT_EQ(exportFile(dir, {"-d", dir.path().string(), "--list-columns", "-c", "dates,address"},
                         errors, status),
              std::string("id\ntitle\nsurname\ngiven_names\nbirth_date\ndeath_date\nphone\n"
                          "address1\naddress2\naddress3\naddress4\naddress5\n") +
                  (layout == 2 ? "address6\n" : ""));
    EXPECT_EQ(status, 0) << errors;
    EXPECT_EQ(exportFile(dir, {"-d", dir.path().string(), "--list-columns", "-c", "none"}, errors,
                         status),
              "id\ntitle\nsurname\ngiven_names\n");
  }
}

// The filter names the file's separator and reads every column but the
// IDs as text; a mailing's name_line is one more.
TEST(CliExport, CalcFilterGivesTheFilesSeparatorAndItsTextColumns) {
  testdb::TempDir dir;
  ASSERT_TRUE(testdb::writeDatabase(dir.path(), support::family(), 2));
  std::string errors;
  int status = -1;
  const std::string db = dir.path().string();
  // The first number is the separator's character code: 44 for the comma, 59 for the semicolon and
  // 9 for the tab below. After the fourth comma come pairs of column and type, where 1 is for IDs
  // and 2 for text. Parents and dates give eight columns, the first three of them IDs: 1/1, 2/1,
  // 3/1, then 4/2 to 8/2.
  EXPECT_EQ(exportFile(dir, {"-d", db, "-f", "csv", "--calc-filter", "-c", "parents,dates"}, errors,
                       status),
            "CSV:44,34,76,1,1/1/2/1/3/1/4/2/5/2/6/2/7/2/8/2\n");
  EXPECT_EQ(status, 0) << errors;
  EXPECT_EQ(
      exportFile(dir, {"-d", db, "-f", "csv", "--delimiter", ";", "--calc-filter", "-c", "none"},
                 errors, status),
      "CSV:59,34,76,1,1/1/2/2/3/2/4/2\n");
  // Without --mailing this would end at 4/2; the added name_line is the fifth column, read as
  // text.
  EXPECT_EQ(exportFile(dir, {"-d", db, "-f", "tsv", "--mailing", "--calc-filter", "-c", "none"},
                       errors, status),
            "CSV:9,34,76,1,1/1/2/2/3/2/4/2/5/2\n");
  EXPECT_EQ(exportFile(dir, {"-d", db, "-f", "json", "--mailing", "--list-columns", "-c", "none"},
                       errors, status),
            "id\ntitle\nsurname\ngiven_names\nname_line\n");
}

}  // namespace
}  // namespace vestrope
