/*
 * Runs createMailMergeFile on a fake machine with real files in a temporary directory, then checks
 * the export file, the saved screens and the status lines. A run asks for all or selected records,
 * opens the export file, asks for index or ID sequence, polls the keyboard as it goes through the
 * persons and waits for a last key. A test first writes the database, which also makes the
 * context, then changes names or options, queues its keys and calls run(). Keys are used up in
 * that order, so a string such as "12" answers both prompts.
 */
#include "commands/export_screen.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "export/export_fixture.h"
#include "platform/fake/fake_machine.h"
#include "support/failing_allocations.h"
#include "support/file_size_limit.h"
#include "support/sample_state.h"
#include "ui/colours.h"
#include "ui/context.h"
#include "ui/screen_drawing.h"

namespace vestrope::commands {
namespace {

using platform::Key;
using support::family;

// Keeps the screen as it is at every wait for a key, and every text the
// status line takes, so a test can see what the run showed on its way.
class WatchingMachine : public platform::FakeMachine {
 public:
  // Full copies, because the run restores the screen before it returns. The last one is the finish
  // or fault message.
  std::vector<platform::Screen> atWaits;
  // Sampled only when the keyboard is read, with repeats in a row kept once. A text replaced
  // between two reads is not in the list.
  std::vector<std::string> statusLines;
  // At this poll of the keyboard (from 1), the next allocation fails once.
  int allocationFailsAtPoll = 0;
  // Stays set after the failure so that the test can ask how many there were; the test resets it
  // before a run that must succeed.
  std::optional<support::FailingAllocations> failing;

 protected:
  std::optional<Key> readKey(bool wait) override {
    // Only polls are counted, not waits. The counter stops at 0, so this happens once. It comes
    // before the status text is copied, so the failure can strike in this function and reach the
    // run as an exception out of its poll.
    if (!wait && allocationFailsAtPoll > 0 && --allocationFailsAtPoll == 0)
      failing.emplace(0, support::FailingAllocations::Mode::once);
    std::string status = screen().text(25, 1, 78);
    if (statusLines.empty() || statusLines.back() != status) statusLines.push_back(status);
    if (wait) atWaits.push_back(screen());
    return FakeMachine::readKey(wait);
  }
};

// The 78 columns of row 25 that a message owns. At column 29 the 30 characters of "Export Finished
// at 13:05:09..." get 28 blanks before them and 20 behind.
std::string statusAt(int column, std::string_view text) {
  std::string line(static_cast<std::size_t>(column - 1), ' ');
  line += text;
  line.resize(78, ' ');
  return line;
}

class ExportRun : public ::testing::Test {
 protected:
  // Each call replaces the context, so an export name or options set earlier are lost and have to
  // be set after it.
  void write(const testdb::TestDatabase& data, std::int16_t layoutVersion = 0,
             state::SuiteState state = support::sampleSuiteState(),
             const std::filesystem::path& statePath = {}) {
    ASSERT_TRUE(testdb::writeDatabase(dir.path(), data, layoutVersion));
    ctx = std::make_unique<ui::Context>(machine, std::move(state), statePath, dir.path());
    ui::initialiseWorkingValues(*ctx);
  }
  void makeFifo(const std::string& name) {
    // mkfifo fails on a name that exists, while removing one that does not is harmless.
    std::filesystem::remove(dir / name);
    ASSERT_EQ(::mkfifo((dir / name).c_str(), 0600), 0);
  }
  void setExportName(std::string_view name) {
    // The field is 14 characters wide, which is why the "Unable to Open File" messages show short
    // names padded with blanks.
    ctx->state.fileNames[11] = state::FixedText(14);
    ctx->state.fileNames[11].store(name);
  }
  void run() {
    try {
      createMailMergeFile(*ctx);
    } catch (const platform::KeyboardClosed&) {
      // A test that queued too few keys ends here. The status lines tell at which prompt or
      // message the run was still waiting.
      for (const std::string& line : machine.statusLines) ADD_FAILURE() << "[" << line << "]";
      throw;
    }
    // Lets the test read or replace the files and gives the next run a clean start.
    ctx->files.closeAll();
  }
  // The key for the wait after the loop: the loop's polls never see it.
  void keyAfterTheLoop() { machine.pressAfterPolls(1 << 30, Key::character(13)); }
  std::string exportFile() { return support::readFile(dir / "MAILMRG.TXT"); }
  // The first column of every line of the export file.
  std::vector<int> exportedIds() {
    std::vector<int> ids;
    std::string file = exportFile();
    for (std::size_t at = 0; at < file.size();) {
      // Reading the number stops at the comma behind the first field.
      ids.push_back(std::stoi(file.substr(at)));
      at = file.find("\r\n", at);
      // A last line without its CR LF has been added already, so a cut line is counted too.
      if (at == std::string::npos) break;
      at += 2;
    }
    return ids;
  }
  // Compares all 78 columns, so the right text at another column does not count.
  bool shown(const std::string& status) const {
    return std::find(machine.statusLines.begin(), machine.statusLines.end(), status) !=
           machine.statusLines.end();
  }
  // The state every run that got past the first prompt must leave: the focus back on the outer
  // frame, the record count and the counter columns blank, the counters at zero and both tables
  // back at three entries.
  void expectScreenRestored(const platform::Screen& s) {
    EXPECT_EQ(s.attributeAt(1, 1), ui::roleAttribute(*ctx, ui::roleFrameActive));
    EXPECT_EQ(s.attributeAt(12, 41), ui::roleAttribute(*ctx, ui::roleFrameInactive));
    EXPECT_EQ(s.attributeAt(24, 79), ui::roleAttribute(*ctx, ui::roleFrameInactive));
    EXPECT_EQ(s.text(11, 39, 40), std::string(40, ' '));
    for (int row = 14; row <= 23; ++row) EXPECT_EQ(s.text(row, 43, 5), "     ") << row;
    for (std::int16_t c : ctx->exportCounters) EXPECT_EQ(c, 0);
    EXPECT_EQ(ctx->selectionTable.size(), 3u);
    EXPECT_EQ(ctx->miscRecordTable.size(), 3u);
  }

  // The order matters at the end of a test: the context goes first, then the machine it works on,
  // and last the directory with its files.
  testdb::TempDir dir;
  WatchingMachine machine;
  std::unique_ptr<ui::Context> ctx;
};

// Mr Surname, with an address of his own of the same number as he.
void addManWithAddress(testdb::TestDatabase& data, std::int16_t id, std::string given,
                       std::array<std::string, 6> parts) {
  testdb::TestPerson p;
  p.id = id;
  p.givenNames = std::move(given);
  p.surname = "Surname";
  p.sex = 'M';
  // One address for each person makes the line counter and the address counter equal, which the
  // tests of broken-off runs rely on.
  p.addressRef = id;
  data.persons.push_back(p);
  testdb::TestAddress a;
  a.ref = id;
  a.parts = std::move(parts);
  data.addresses.push_back(a);
}

const std::string kSequencePrompt = statusAt(19, "Select:  1)INDEXed Sequence  2)ID # Sequence");

TEST_F(ExportRun, EscAtTheFirstPromptLeavesTheExportFileAlone) {
  write(family());
  // Known contents tell a file that was left alone from one that was emptied or made anew.
  ASSERT_TRUE(testdb::writeFile(dir / "MAILMRG.TXT", {'o', 'l', 'd'}));
  machine.type("\x1b");
  run();
  EXPECT_EQ(exportFile(), "old");
  EXPECT_EQ(machine.atWaits.back().text(25, 1, 78),
            statusAt(18, "Export:  1) ALL Records   2) SELECTed Records"));
}

TEST_F(ExportRun, AnyKeyButOneAtTheFirstPromptExportsTheSavedSelection) {
  testdb::TestDatabase data = family();
  data.selected = {1, 3, 12};
  write(data);
  // The x stands for any key that is neither 1 nor Esc.
  machine.type("x2");
  keyAfterTheLoop();
  run();
  // Mary is not selected: John has a line of his own, and so has Sue,
  // whose husband is not selected either.
  EXPECT_EQ(exportedIds(), (std::vector<int>{1, 3, 12}));
  EXPECT_EQ(exportFile().substr(0, 30), R"(1,"Mr.","Smith","John","","555)");
  EXPECT_EQ(machine.atWaits.back().text(11, 39, 36), "3 of 22 Records selected for export ");
}

TEST_F(ExportRun, EscAtTheSequencePromptLeavesAnEmptyFileAndTheScreenAsItWas) {
  write(family());
  ASSERT_TRUE(testdb::writeFile(dir / "MAILMRG.TXT", {'o', 'l', 'd'}));
  machine.type("1\x1b");
  run();
  ASSERT_TRUE(std::filesystem::exists(dir / "MAILMRG.TXT"));
  // The export file is opened between the two prompts, so an Esc at the second one finds the old
  // contents gone already, unlike an Esc at the first.
  EXPECT_EQ(std::filesystem::file_size(dir / "MAILMRG.TXT"), 0u);
  const platform::Screen& prompt = machine.atWaits.back();
  EXPECT_EQ(prompt.text(25, 1, 78), kSequencePrompt);
  EXPECT_EQ(prompt.text(11, 39, 37), "22 of 22 Records selected for export ");
  // While the run is going on the box has the focus; expectScreenRestored then checks that it was
  // given back.
  EXPECT_EQ(prompt.attributeAt(1, 1), ui::roleAttribute(*ctx, ui::roleFrameInactive));
  EXPECT_EQ(prompt.attributeAt(12, 41), ui::roleAttribute(*ctx, ui::roleFrameActive));
  expectScreenRestored(ctx->screen);
}

TEST_F(ExportRun, SequencePromptComesBackAfterABadKeyOrAnInvalidIndexFile) {
  write(family());
  testdb::IndexOptions bad;
  bad.fileType = 'Y';
  ASSERT_TRUE(testdb::writeFile(dir / "INDEX.DAT", testdb::indexFileBytes(family(), bad)));
  // The keys in turn: 1 for all records, 1 for the index, a blank for the "Invalid INDEX" message,
  // 3 and a as wrong answers, 2 for the ID sequence. The two tones belong to the wrong answers, so
  // the message itself is silent.
  machine.type("11 3a2");
  keyAfterTheLoop();
  run();
  EXPECT_TRUE(shown(statusAt(30, "Invalid INDEX File...")));
  EXPECT_EQ(machine.tones().size(), 2u);
  std::vector<int> ids = exportedIds();
  // The 22 persons of the family make 16 lines, as a married couple can share one.
  EXPECT_EQ(ids.size(), 16u);
  EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
  EXPECT_EQ(machine.atWaits.back().text(25, 1, 78), statusAt(29, "Export Finished at 13:05:09..."));
}

TEST_F(ExportRun, IndexOrderFollowsTheIndexAndItsSurnameBit) {
  testdb::TestDatabase data = family();
  // Listing the persons backwards puts person 22 first, so position 3 is person 20 and the two
  // numbers cannot be confused.
  for (std::int16_t id = 22; id >= 1; --id) data.index.push_back(id);
  data.useHusbandSurname = false;  // option 6 is on, but the index decides
  write(data);
  // A key other than Esc must not end the loop: person 7 comes at position 16, well after this
  // key, and still has to be in the file.
  machine.pressAfterPolls(3, Key::character('x'));
  machine.type("11");
  keyAfterTheLoop();
  run();
  EXPECT_TRUE(shown(statusAt(27, "Exporting Data at 13:05:09")));
  // The position in the index, not the person ID (20).
  EXPECT_TRUE(shown(statusAt(29, "Processing seq # 3 ")));
  std::vector<int> ids = exportedIds();
  EXPECT_TRUE(std::is_sorted(ids.rbegin(), ids.rend()));
  EXPECT_NE(exportFile().find(R"(7,"Ms.","Grey","Eve")"), std::string::npos);
  expectScreenRestored(ctx->screen);
}

TEST_F(ExportRun, EscDuringTheLoopEndsItAfterTheCurrentPerson) {
  write(family());
  // The Esc arrives at the third poll, and person 3 is still written before the loop ends.
  machine.pressAfterPolls(3, Key::character(27));
  machine.type("12");
  keyAfterTheLoop();
  run();
  // Persons 1 to 3: Mary is folded into John's line.
  EXPECT_EQ(exportedIds(), (std::vector<int>{1, 3}));
  EXPECT_EQ(exportFile().substr(exportFile().size() - 2), "\r\n");
  const platform::Screen& finish = machine.atWaits.back();
  EXPECT_EQ(finish.text(25, 1, 78), statusAt(29, "Export Finished at 13:05:09..."));
  // Counts lines and not persons: three persons were gone through and two lines written.
  EXPECT_EQ(finish.text(14, 43, 5), "    2");
  EXPECT_EQ(finish.attributeAt(14, 47), ui::roleAttribute(*ctx, ui::roleCounter));
  expectScreenRestored(ctx->screen);
}

TEST_F(ExportRun, CountersShowBesideTheirOptionsAndStopAtTheLargestSixteenBitValue) {
  testdb::TestDatabase data = family();
  data.selected = {1, 2, 3};
  write(data, 1);
  // All seven option bits, so that each kind of counter has a chance to show.
  ctx->exportOptions = 127;
  machine.type("22");
  keyAfterTheLoop();
  run();
  // Lines, places (Boston, Dover, Chicago), marriages and addresses.
  const platform::Screen& finish = machine.atWaits.back();
  EXPECT_EQ(finish.text(14, 43, 5), "    2");
  EXPECT_EQ(finish.text(17, 43, 5), "    3");
  EXPECT_EQ(finish.text(18, 43, 5), "    1");
  EXPECT_EQ(finish.text(19, 43, 5), "    1");
  // A counter that is still zero is left blank instead of being shown as 0.
  EXPECT_EQ(finish.text(15, 43, 5), "     ");
  EXPECT_EQ(finish.attributeAt(14, 47), ui::roleAttribute(*ctx, ui::roleCounter));

  // The counters are cleared at the end of a run and not at its start, so this value is still
  // there when the next one begins. Two lines would make 32768, which 16 signed bits cannot hold,
  // so the count stays at 32767.
  ctx->exportCounters[0] = 32766;
  machine.type("22");
  keyAfterTheLoop();
  run();
  EXPECT_EQ(machine.atWaits.back().text(14, 43, 5), "32767");
  expectScreenRestored(ctx->screen);
}

TEST_F(ExportRun, ASecondExportCountsFromZeroAgain) {
  write(family());
  machine.type("12");
  keyAfterTheLoop();
  run();
  std::string first = exportFile();
  machine.type("12");
  keyAfterTheLoop();
  run();
  EXPECT_EQ(exportFile(), first);
  // Three waits for each run: the two prompts and the finish. The finish screens are therefore
  // entries 2 and 5.
  ASSERT_EQ(machine.atWaits.size(), 6u);
  EXPECT_EQ(machine.atWaits[2].text(14, 43, 5), "   16");
  EXPECT_EQ(machine.atWaits[5].text(14, 43, 5), "   16");
  EXPECT_EQ(machine.atWaits[5].text(19, 43, 5), "    5");
  expectScreenRestored(ctx->screen);
}

TEST_F(ExportRun, AFullDiskStopsTheRunWithAMessageInPlaceOfTheFinish) {
  // /dev/full can be opened, but each write to it fails for lack of space. Systems without it skip
  // the test.
  if (!std::filesystem::is_character_file("/dev/full")) GTEST_SKIP() << "no /dev/full";
  write(family());
  setExportName("/dev/full");
  machine.type("12");
  keyAfterTheLoop();
  run();
  // Ending a failed export must not remove the name or put a plain file in its place.
  EXPECT_TRUE(std::filesystem::is_character_file("/dev/full"));
  EXPECT_EQ(machine.atWaits.back().text(25, 1, 78),
            statusAt(5, "Export Stopped: Unable to Write /dev/full (No space left on device)..."));
  EXPECT_FALSE(shown(statusAt(29, "Export Finished at 13:05:09...")));
  EXPECT_EQ(machine.tones().size(), 1u);
  expectScreenRestored(ctx->screen);
}

TEST_F(ExportRun, AnExportFileNameThatIsADatabaseFileIsRefused) {
  write(family());
  const std::string name = support::readFile(dir / "NAME.DAT");
  const std::string misc = support::readFile(dir / "MISC.DAT");
  setExportName("NAME.DAT");
  // One key for the first prompt and one for the refusal. The run ends there, so the sequence
  // prompt needs no key.
  machine.type("1 ");
  run();
  // Lower case on purpose: the names are compared without regard to case, so this means MISC.DAT.
  setExportName("misc.dat");
  machine.type("1 ");
  run();
  // The INDEX and SELECT work files are not open yet, but are refused too.
  const std::string index = support::readFile(dir / "INDEX.DAT");
  const std::string select = support::readFile(dir / "SELECT.WRK");
  // The link has a harmless name, so only a comparison of the files behind the names can refuse
  // it.
  std::filesystem::create_symlink(dir / "INDEX.DAT", dir / "LINK.TXT");
  for (const char* other : {"select.wrk", "LINK.TXT"}) {
    setExportName(other);
    machine.type("1 ");
    run();
  }
  EXPECT_EQ(support::readFile(dir / "NAME.DAT"), name);
  EXPECT_EQ(support::readFile(dir / "MISC.DAT"), misc);
  EXPECT_EQ(support::readFile(dir / "INDEX.DAT"), index);
  EXPECT_EQ(support::readFile(dir / "SELECT.WRK"), select);
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "LINK.TXT"));
  EXPECT_TRUE(shown(statusAt(23, "Unable to Open File NAME.DAT      ...")));
  EXPECT_TRUE(shown(statusAt(23, "Unable to Open File misc.dat      ...")));
  EXPECT_TRUE(shown(statusAt(23, "Unable to Open File select.wrk    ...")));
  EXPECT_EQ(machine.atWaits.back().text(25, 1, 78),
            statusAt(23, "Unable to Open File LINK.TXT      ..."));
  EXPECT_EQ(machine.tones().size(), 4u);
}

TEST_F(ExportRun, PersonsTheNameFileDoesNotHoldGetNoLine) {
  testdb::TestDatabase data = family();
  // The header claims many more persons than there are records. The run goes through all the
  // numbers, but the lines stay the 16 of the family.
  data.personCount = 12345;
  write(data);
  std::filesystem::resize_file(dir / "NAME.DAT", 23 * 100);
  machine.type("12");
  keyAfterTheLoop();
  run();
  EXPECT_EQ(exportedIds().size(), 16u);
  // Five-digit counts would run into the frame at column 79.
  const platform::Screen& finish = machine.atWaits.back();
  // The text is cut after 40 characters, from column 39 to column 78, and the frame in the next
  // column is still whole.
  EXPECT_EQ(finish.text(11, 39, 40), "12345 of 12345 Records selected for expo");
  EXPECT_EQ(finish.characterAt(11, 79), 0xBA);
}

// Nobody ever writes into these FIFOs: the openers must not wait for a writer.
TEST_F(ExportRun, ADatabaseFileThatIsAFifoIsAFileThatCannotBeOpened) {
  write(family());
  makeFifo("NAME.DAT");
  // The message comes before the first prompt, so this one key answers it and the run is over.
  machine.type("x");
  run();
  EXPECT_EQ(machine.keysLeft(), 0u);
  EXPECT_EQ(machine.atWaits.back().text(25, 1, 78),
            statusAt(25, "Unable to open file NAME.DAT      ..."));

  // The FIFO has to go before the database is written again, since opening it for writing would
  // wait for a reader.
  std::filesystem::remove(dir / "NAME.DAT");
  write(family());
  makeFifo("INDEX.DAT");
  // All records, index sequence, a blank for the message, then the ID sequence, which works
  // without the index.
  machine.type("11 2");
  keyAfterTheLoop();
  run();
  EXPECT_TRUE(shown(statusAt(23, "Unable to Open File INDEX.DAT     ...")));
  EXPECT_EQ(exportedIds().size(), 16u);
}

TEST_F(ExportRun, AnExportFileThatIsAFifoIsRefusedWithOrWithoutAReader) {
  write(family());
  setExportName("OUT.PIPE");
  makeFifo("OUT.PIPE");
  machine.type("1 ");
  run();
  // O_NONBLOCK lets the reading end open at once though nobody writes. With a reader there,
  // opening the FIFO for writing would succeed, so the second run shows that its kind is tested
  // and not just the open.
  int reader = ::open((dir / "OUT.PIPE").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  machine.type("1 ");
  run();
  char byte = 0;
  // The result is 0 or an error as long as nothing was written into the FIFO.
  EXPECT_LE(::read(reader, &byte, 1), 0);
  ::close(reader);
  EXPECT_TRUE(std::filesystem::is_fifo(dir / "OUT.PIPE"));
  // Two waits for each run, the first prompt and the refusal, so entries 1 and 3 are the messages.
  ASSERT_EQ(machine.atWaits.size(), 4u);
  EXPECT_EQ(machine.atWaits[1].text(25, 1, 78),
            statusAt(23, "Unable to Open File OUT.PIPE      ..."));
  EXPECT_EQ(machine.atWaits[3].text(25, 1, 78),
            statusAt(23, "Unable to Open File OUT.PIPE      ..."));
}

TEST_F(ExportRun, TheStateFileAndTheSetUpTableAreRefusedUnderAnyName) {
  state::SuiteState state = support::sampleSuiteState();
  state.devices["LPT2:"] = "suite.STA";  // relative to the state's directory
  write(family(), 0, state, dir / "SUITE.STA");
  ASSERT_TRUE(testdb::writeFile(dir / "SUITE.STA", {'s', 't', 'a'}));
  ASSERT_TRUE(testdb::writeFile(dir / "PRINTER.TBL", {'t', 'b', 'l'}));
  std::filesystem::create_symlink(dir / "SUITE.STA", dir / "STATE.LNK");
  // Four ways to reach a protected file: another case, a link, the table's own name in lower case
  // and a port name that the devices map to the state file.
  const std::vector<std::string> names = {"suite.sta", "STATE.LNK", "printer.tbl", "LPT2:"};
  for (const std::string& name : names) {
    setExportName(name);
    machine.type("1 ");
    run();
    // The message shows the name as it was set and not the file it leads to.
    EXPECT_EQ(machine.atWaits.back().text(25, 1, 78),
              statusAt(23, "Unable to Open File " + ctx->state.fileNames[11].str() + "..."));
  }
  EXPECT_EQ(support::readFile(dir / "SUITE.STA"), "sta");
  EXPECT_EQ(support::readFile(dir / "PRINTER.TBL"), "tbl");
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "STATE.LNK"));
  EXPECT_EQ(machine.tones().size(), names.size());
}

TEST_F(ExportRun, AnExportFileNamedLikeAPortGoesToThePrinter) {
  state::SuiteState state = support::sampleSuiteState();
  state.devices["LPT1:"] = (dir / "printer.out").string();
  write(family(), 0, state);
  // The file has contents beforehand because output to a port is added at the end, where an
  // ordinary export file starts empty.
  ASSERT_TRUE(testdb::writeFile(dir / "printer.out", {'p', '\r', '\n'}));
  setExportName("lpt1:");
  machine.type("12");
  keyAfterTheLoop();
  run();
  EXPECT_EQ(machine.atWaits.back().text(25, 1, 78), statusAt(29, "Export Finished at 13:05:09..."));
  const std::string printed = support::readFile(dir / "printer.out");
  EXPECT_EQ(printed.substr(0, 3), "p\r\n");
  EXPECT_EQ(printed.substr(3, 30), R"(1,"Mr. & Mrs.","Smith","John",)");
  // Neither spelling of the port may appear as a file in the database directory.
  EXPECT_FALSE(std::filesystem::exists(dir / "lpt1:"));
  EXPECT_FALSE(std::filesystem::exists(dir / "LPT1:"));
}

TEST_F(ExportRun, AFileSizeLimitLeavesWholeLinesAndCountsOnlyThose) {
  testdb::TestDatabase data;
  for (std::int16_t id = 1; id <= 200; ++id)
    addManWithAddress(data, id, "Given" + std::to_string(id),
                      {"1 Road", "Town", "ST", "US", "12345", "County"});
  write(data);
  machine.type("12");
  keyAfterTheLoop();
  {
    // The limit holds for this block only, so it covers the run and nothing the test does
    // afterwards.
    support::FileSizeLimit limit(1000);
    run();
  }
  const std::string file = exportFile();
  ASSERT_FALSE(file.empty());
  // The line that did not fit is taken back whole, so the file ends at a line's end somewhere
  // below the limit.
  EXPECT_LT(file.size(), 1000u);
  EXPECT_EQ(file.substr(file.size() - 2), "\r\n");
  const auto lines = std::count(file.begin(), file.end(), '\n');
  const platform::Screen& fault = machine.atWaits.back();
  EXPECT_EQ(fault.text(25, 1, 78),
            statusAt(8, "Export Stopped: Unable to Write MAILMRG.TXT (File too large)..."));
  // Counter 0 counts the lines, counter 5 their addresses: one each.
  EXPECT_EQ(std::stoi(fault.text(14, 43, 5)), lines);
  EXPECT_EQ(std::stoi(fault.text(19, 43, 5)), lines);
  EXPECT_EQ(fault.text(17, 43, 5), "     ");
  expectScreenRestored(ctx->screen);
}

// As a failed write: whole lines, counters that count them, a message in
// place of the finish, and the program goes on.
TEST_F(ExportRun, MemoryThatCannotBeHadStopsTheRunAsAFailedWriteDoes) {
  testdb::TestDatabase data;
  for (std::int16_t id = 1; id <= 200; ++id)
    addManWithAddress(data, id, "Given" + std::to_string(id),
                      {"1 Road", "Town", "ST", "US", "12345", "County"});
  write(data);
  // The failure comes at the poll for person 120. The 119 before are complete by then, and whether
  // the 120th is in the file depends on which allocation fails, so both counts pass.
  machine.allocationFailsAtPoll = 120;
  machine.type("12");
  keyAfterTheLoop();
  run();
  ASSERT_TRUE(machine.failing);
  // Proves that the failure really took place; without it the run could have ended for another
  // reason.
  EXPECT_EQ(machine.failing->failures(), 1);
  const std::string file = exportFile();
  ASSERT_FALSE(file.empty());
  EXPECT_EQ(file.substr(file.size() - 2), "\r\n");
  const auto lines = std::count(file.begin(), file.end(), '\n');
  EXPECT_GE(lines, 119);
  EXPECT_LE(lines, 120);
  const platform::Screen& fault = machine.atWaits.back();
  EXPECT_EQ(fault.text(25, 1, 78), statusAt(21, "Export Stopped: Insufficient Memory..."));
  EXPECT_EQ(std::stoi(fault.text(14, 43, 5)), lines);
  EXPECT_EQ(std::stoi(fault.text(19, 43, 5)), lines);
  EXPECT_EQ(machine.tones().size(), 1u);
  expectScreenRestored(ctx->screen);

  // The next export runs whole.
  machine.failing.reset();
  machine.type("12");
  keyAfterTheLoop();
  run();
  EXPECT_EQ(exportedIds().size(), 200u);
}

// A large database: an Esc part way ends the run after its person, and a
// disk that fills part way leaves whole lines and counters that count
// only them.
TEST_F(ExportRun, ALargeExportStopsAtAnEscOrAFullDiskAsAnyOther) {
  constexpr std::int16_t kPersons = 8000;
  testdb::TestDatabase data;
  for (std::int16_t id = 1; id <= kPersons; ++id)
    addManWithAddress(data, id, "Given Names " + std::to_string(id),
                      {std::to_string(id) + " A Long Road Name", "Some Town", "State", "Country",
                       "12345", "County of Somewhere"});
  write(data);
  // Each case uses one way to stop, and a 0 switches the other off.
  struct Case {
    std::int32_t escAfterPolls;
    rlim_t fileLimit;
  };
  for (const Case& c : {Case{5000, 0}, Case{0, 700000}}) {
    // Both cases share one machine, so the screens and status lines of the first have to go.
    machine.statusLines.clear();
    machine.atWaits.clear();
    // Queued before the key for the last wait, as the loop's polls must meet the Esc first.
    if (c.escAfterPolls > 0) machine.pressAfterPolls(c.escAfterPolls, Key::character(27));
    machine.type("12");
    keyAfterTheLoop();
    {
      std::optional<support::FileSizeLimit> limit;
      if (c.fileLimit > 0) limit.emplace(c.fileLimit);
      run();
    }
    const std::string file = exportFile();
    // Taking the last two characters needs a file at least that long; the test stops here
    // otherwise.
    ASSERT_GT(file.size(), 2u);
    EXPECT_EQ(file.substr(file.size() - 2), "\r\n");
    const std::vector<int> ids = exportedIds();
    const platform::Screen& last = machine.atWaits.back();
    if (c.escAfterPolls > 0) {
      ASSERT_EQ(ids.size(), static_cast<std::size_t>(c.escAfterPolls));
      EXPECT_EQ(ids.back(), c.escAfterPolls);
      EXPECT_EQ(last.text(25, 1, 78), statusAt(29, "Export Finished at 13:05:09..."));
    } else {
      EXPECT_LE(file.size(), c.fileLimit);
      // The file has to come within 1000 bytes of the limit, more than one line takes, so no more
      // than the line that did not fit may be missing.
      EXPECT_GT(file.size(), c.fileLimit - 1000);
      EXPECT_EQ(last.text(25, 1, 78),
                statusAt(8, "Export Stopped: Unable to Write MAILMRG.TXT (File too large)..."));
    }
    // The IDs must run from 1 without a gap or a repeat. ASSERT stops at the first wrong one
    // instead of reporting thousands.
    for (std::size_t i = 0; i < ids.size(); ++i) ASSERT_EQ(ids[i], static_cast<int>(i + 1));
    // Counter 0 counts the lines, counter 5 their addresses.
    EXPECT_EQ(std::stoul(last.text(14, 43, 5)), ids.size());
    EXPECT_EQ(std::stoul(last.text(19, 43, 5)), ids.size());
    expectScreenRestored(ctx->screen);
  }
}

}  // namespace
}  // namespace vestrope::commands
