/*
 * Runs the program's start, and its hand-over to the next program, against a fake machine that
 * records program starts and tones and holds a queue of keys, so nothing real is started. The full
 * run follows a state from its file, through the screen and the keys, back to the file and into
 * the arguments of the next program. The other tests take pieces of that path alone: the values
 * set at the start, the write before the hand-over, the place of relative names and the reading of
 * the command line.
 */
#include "app/startup.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/fake/fake_machine.h"
#include "support/sample_state.h"
#include "support/screen_assert.h"
#include "support/test_files.h"

namespace vestrope::app {
namespace {

using platform::FakeMachine;
using support::readFile;
using support::sampleSuiteState;
using support::TempDir;
using support::writeFile;

using Starts = std::vector<FakeMachine::ProgramStart>;

// The ASSERT on the sizes leaves only this helper, not the calling test; it keeps the loop from
// indexing past the recorded starts. Order counts, since entry i is compared with entry i.
void expectStarts(const FakeMachine& machine,
                  const std::vector<std::pair<std::string, std::vector<std::string>>>& expected) {
  ASSERT_EQ(machine.programStarts().size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(machine.programStarts()[i].name, expected[i].first) << i;
    EXPECT_EQ(machine.programStarts()[i].arguments, expected[i].second) << i;
  }
}

// quessal repairs a state file that holds no settings in place, so it is
// given the file's path.
TEST(Startup, WithoutAStateOrWithToneFrequency0HandsOverToQuessalAndPaintsNothing) {
  state::SuiteState silent = sampleSuiteState();
  silent.toneFrequency = 0;
  using Arguments = std::vector<std::string>;
  for (const auto& [state, arguments] : {std::pair{std::optional<state::SuiteState>{}, Arguments{}},
                                         std::pair{std::optional(silent), Arguments{"STATE"}}}) {
    FakeMachine machine;
    support::ScreenImage before(machine.screen());
    // A key is left waiting to show that this path reads none: one must still be there afterwards.
    machine.type("C");
    EXPECT_TRUE(runVestrope(machine, state, "STATE"));
    expectStarts(machine, {{"quessal", arguments}});
    EXPECT_TRUE(support::sameScreen(before, machine.screen()));
    EXPECT_TRUE(machine.tones().empty());
    EXPECT_EQ(machine.keysLeft(), 1u);
  }
}

TEST(Startup, ReportsWhenQuessalCannotBeStarted) {
  FakeMachine machine;
  // The fake refuses the start but still records the attempt, so the call returns false and the
  // list holds one entry.
  machine.setStartResults({false});
  EXPECT_FALSE(runVestrope(machine, std::nullopt, {}));
  expectStarts(machine, {{"quessal", {}}});
}

// From the previous program's screen to the hand-over on F9: the main
// screen replaces the interior, column 80 and the status line's last two
// columns stay as they were, and the state goes back to the same file.
TEST(Startup, RunsTheMenuAndHandsTheStateBackToOrbelin) {
  TempDir dir;
  std::filesystem::path path = dir / "SUITE.STA";
  state::SuiteState state = sampleSuiteState();
  // A control byte and a byte above 127 have to come through the state file unchanged, as do the
  // reserved entries below; the whole state is compared at the end.
  state.fileNames[5] = state::FixedText::of("slot five \x01\xFF");
  state.reservedValue = 1234;
  state.reservedList = *state::JsonText::of(R"([{"b": 1, "a": 2}, "x"])");
  ASSERT_TRUE(state::writeStateFile(path, state));

  FakeMachine machine;
  machine.screen().setAttribute(0x70);
  machine.screen().clear();
  // Every cell gets a mark first, so a cell the program leaves alone can be told from one it
  // blanks.
  for (int row = 1; row <= 25; ++row) {
    machine.screen().moveCursor(row, 1);
    machine.screen().write(std::string(80, '#'));
  }
  machine.pressScan(platform::scan::kF9);
  EXPECT_TRUE(runVestrope(machine, stateOf(state::readStateFile(path)), path));

  expectStarts(machine, {{"ORBELIN", {path.string()}}});
  for (int row = 1; row <= 24; ++row) EXPECT_EQ(machine.screen().characterAt(row, 80), '#') << row;
  EXPECT_EQ(support::rowText(machine.screen(), 25, 79), "##");
  EXPECT_EQ(support::rowText(machine.screen(), 25, 1, 78), std::string(78, ' '));
  EXPECT_EQ(machine.screen().characterAt(12, 40), ' ');
  platform::Result<state::SuiteState> back = state::readStateFile(path);
  ASSERT_TRUE(back) << back.fault().reason;
  EXPECT_EQ(*back, state);
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"SUITE.STA"});
}

TEST(Startup, WorkingValuesComeFromPrinterValuesAndFixedStarts) {
  struct Case {
    std::string values;
    int setup, width, length;
  };
  // Byte 0 is the set-up number, byte 2 the width and byte 3 the length, all unsigned: 01 00 'P'
  // 'B' gives 1, 80 and 66, and C8 gives 200. Byte 1 does not count, as its 7 in the second case
  // shows, nor does text after byte 3. The sizes are passed because a string built from the bare
  // literal would end at its first zero byte.
  for (const Case& c : {Case{std::string("\x01\x00PB", 4), 1, 80, 66},
                        Case{std::string("\x00\x07\x00\x00", 4), 0, 0, 0},
                        Case{std::string("\xFF\x00\xC8\x42 extra", 10), 255, 200, 66}}) {
    FakeMachine machine;
    state::SuiteState state = sampleSuiteState();
    state.printerParams[0] = c.values;
    ui::Context ctx(machine, state);
    // These start out wrong so that the reset can be seen; the selection table even has ten
    // entries and must come back as three zeros.
    ctx.formsMargin = 9;
    ctx.formsOffset = 3;
    ctx.exportOptions = 0;
    ctx.selectionTable.assign(10, 5);
    ui::initialiseWorkingValues(ctx);
    EXPECT_EQ(ctx.setupNumber, c.setup);
    EXPECT_EQ(ctx.formsWidth, c.width);
    EXPECT_EQ(ctx.formsLength, c.length);
    EXPECT_EQ(ctx.formsMargin, 0);
    EXPECT_EQ(ctx.formsOffset, 0);
    EXPECT_EQ(ctx.exportOptions, 112);
    EXPECT_EQ(ctx.selectionTable, std::vector<std::int16_t>(3, 0));
    EXPECT_EQ(ctx.miscRecordTable, std::vector<std::int16_t>(3, 0));
    EXPECT_EQ(ctx.plainAttribute, 0x17);
    EXPECT_EQ(ctx.state.printerParams[0], c.values);
  }
}

TEST(HandOver, WritesTheStateThenStartsTheProgramOnIt) {
  TempDir dir;
  FakeMachine machine;
  ui::Context ctx(machine, sampleSuiteState(), dir / "S.STA");
  // Changed after the context took its state, so the file can match only if handOver writes the
  // state as it stands now.
  ctx.state.fileNames[2].store("OTHER.DAT");
  EXPECT_TRUE(handOver(ctx, "ORBELIN"));
  expectStarts(machine, {{"ORBELIN", {(dir / "S.STA").string()}}});
  EXPECT_EQ(stateOf(state::readStateFile(dir / "S.STA")), ctx.state);
}

TEST(HandOver, FailsWhenTheStateCannotBeWrittenOrTheProgramNotStarted) {
  TempDir dir;
  FakeMachine machine;
  // The directory gone was not created, so the write fails, and no program may be started on a
  // state that was not saved.
  ui::Context lost(machine, sampleSuiteState(), dir / "gone" / "S.STA");
  EXPECT_FALSE(handOver(lost, "ORBELIN"));
  EXPECT_TRUE(machine.programStarts().empty());

  // Here the write succeeds and the start fails, which leaves the saved state file in place.
  machine.setStartResults({false});
  ui::Context ctx(machine, sampleSuiteState(), dir / "S.STA");
  EXPECT_FALSE(handOver(ctx, "ORBELIN"));
  EXPECT_EQ(machine.programStarts().size(), 1u);
  EXPECT_TRUE(state::readStateFile(dir / "S.STA"));
}

// The suite runs in the state file's directory, wherever the program is
// started from: the database, the set-up table, the export file, a file as
// printer destination and a relative device path are all found there.
TEST(StateDirectory, RelativeNamesAreTakenBesideTheStateFile) {
  TempDir dir;
  std::filesystem::create_directories(dir / "suite");
  writeFile(dir / "suite" / "name.dat", "N");
  state::SuiteState state = sampleSuiteState();
  state.devices["LPT1:"] = "LPT1.OUT";
  FakeMachine machine;
  ui::Context ctx(machine, state, dir / "suite" / "S.STA");
  // The first name finds name.dat on disk despite its upper case and trailing blanks; names with
  // no file yet keep the spelling given. LPT1: is first turned into LPT1.OUT by the device table,
  // and an absolute path is left as it is.
  const std::pair<const char*, std::filesystem::path> cases[] = {
      {"NAME.DAT      ", dir / "suite" / "name.dat"},
      {"PRINTER.TBL", dir / "suite" / "PRINTER.TBL"},
      {"MAILMRG.TXT", dir / "suite" / "MAILMRG.TXT"},
      {"out/LIST.PRN", dir / "suite" / "out" / "LIST.PRN"},
      {"LPT1:", dir / "suite" / "LPT1.OUT"},
      {"/tmp/MAILMRG.TXT", "/tmp/MAILMRG.TXT"},
  };
  for (const auto& [name, path] : cases) EXPECT_EQ(ctx.files.outputPath(name), path) << name;
  EXPECT_EQ(platform::errorOf(ctx.files.probe("NAME.DAT")), platform::FileError::none);
  // The names as held are not changed by it.
  EXPECT_EQ(ctx.state.fileNames, state.fileNames);

  // A state named without a directory, and no state at all: the current one.
  ui::Context here(machine, state, "S.STA");
  EXPECT_EQ(here.files.outputPath("MAILMRG.TXT"), "MAILMRG.TXT");
  ui::Context none(machine, state);
  EXPECT_EQ(none.files.outputPath("LPT1:"), "LPT1.OUT");
}

TEST(StartRequest, FollowsTheCommandLine) {
  TempDir dir;
  std::string good = (dir / "good.sta").string();
  std::string bad = (dir / "bad.sta").string();
  std::string missing = (dir / "missing.sta").string();
  ASSERT_TRUE(state::writeStateFile(good, sampleSuiteState()));
  const std::string badText = R"({"format": "tarrowmere-suite-state", "version": 7})";
  writeFile(bad, badText);

  // These argument arrays have no closing null, so the count alone must bound the reading.
  const char* none[] = {"vestrope"};
  StartRequest request = readStartRequest(1, none);
  EXPECT_EQ(request.exitStatus, 0);
  EXPECT_FALSE(request.state);

  const char* withGood[] = {"vestrope", good.c_str()};
  request = readStartRequest(2, withGood);
  EXPECT_EQ(request.exitStatus, 0);
  EXPECT_EQ(request.state, sampleSuiteState());
  EXPECT_EQ(request.statePath, good);

  const char* withBad[] = {"vestrope", bad.c_str()};
  request = readStartRequest(2, withBad);
  EXPECT_EQ(request.exitStatus, 2);
  EXPECT_EQ(request.message, "vestrope: " + bad + ": \"version\" is not 1");
  EXPECT_EQ(readFile(bad), badText);

  const char* withMissing[] = {"vestrope", missing.c_str()};
  request = readStartRequest(2, withMissing);
  EXPECT_EQ(request.exitStatus, 2);
  EXPECT_EQ(request.message,
            "vestrope: " + missing + ": cannot be read: No such file or directory");

  const char* tooMany[] = {"vestrope", good.c_str(), good.c_str()};
  EXPECT_EQ(readStartRequest(3, tooMany).exitStatus, 2);
}

}  // namespace
}  // namespace vestrope::app
