/*
 * Runs runQuessal on a FakeMachine and a temporary directory and checks the state file, the start
 * of ORBELIN and the exit status. The cases differ in what lies at the path beforehand: no file, a
 * valid state, one without a tone, or an invalid one. The state is settled on disk before the
 * start is tried, so a failed start still leaves a readable file.
 */
#include "suite/quessal.h"

#include <gtest/gtest.h>

#include "platform/fake/fake_machine.h"
#include "support/sample_state.h"
#include "support/test_files.h"
#include "ui/colours.h"

namespace vestrope::suite {
namespace {

using platform::FakeMachine;
using vestrope::support::kExampleState;
using vestrope::support::readFile;
using vestrope::support::TempDir;
using vestrope::support::writeFile;

// Joins the two colours into one attribute, so that roles are compared by what shows on the
// screen.
std::uint8_t roleColours(const state::SuiteState& s, int role) {
  return ui::attributeOf(s.colourFg[role], s.colourBg[role]);
}

TEST(QuessalDefaultState, IsTheSuitesUsualInstallation) {
  state::SuiteState s = defaultSuiteState();
  // Ties the built-in default to the example text: changing one without the other fails here.
  EXPECT_EQ(s, stateOf(state::parseState(kExampleState)));
  EXPECT_EQ(s.toneFrequency, 800);
  EXPECT_EQ(s.toneDuration, 2);
  // Input fields must stand out from plain text and from each other, or
  // the field editor could not find them.
  EXPECT_NE(roleColours(s, 8), roleColours(s, 1));
  EXPECT_NE(roleColours(s, 9), roleColours(s, 1));
  EXPECT_NE(roleColours(s, 8), roleColours(s, 9));
  EXPECT_EQ(s.fileNames[0].length(), 5u);
  // These names are fixed at 14 characters, blanks included; the loop prints the slot that
  // differs.
  for (int slot : {2, 3, 4, 7, 9, 11}) EXPECT_EQ(s.fileNames[slot].length(), 14u) << slot;
  EXPECT_NE(state::serializeState(s).find("\"frameChars\": \"╔═╗║║╚═╝\""), std::string::npos);
}

TEST(Quessal, WritesTheDefaultStateAndStartsOrbelinOnIt) {
  TempDir dir;
  std::filesystem::path path = dir / kDefaultStateFile;
  FakeMachine machine;
  platform::ProgramEnd outcome = runQuessal(machine, path);
  EXPECT_EQ(outcome.exitStatus, 0) << outcome.message;
  // The file must match the serialized default to the byte, not merely parse to an equal state.
  EXPECT_EQ(readFile(path), state::serializeState(defaultSuiteState()));
  ASSERT_EQ(machine.programStarts().size(), 1u);
  EXPECT_EQ(machine.programStarts()[0].name, "ORBELIN");
  EXPECT_EQ(machine.programStarts()[0].arguments, std::vector<std::string>{path.string()});
  EXPECT_EQ(dir.entries(), std::vector<std::string>{kDefaultStateFile});
}

TEST(Quessal, KeepsAValidStateExactlyAsItIs) {
  TempDir dir;
  std::filesystem::path path = dir / kDefaultStateFile;
  std::string text(kExampleState);
  // Old and new name are both 14 characters long, and the state now differs from the default, so
  // replacing it with the default would show.
  text.replace(text.find("NAME.DAT      "), 14, "MINE.DAT      ");
  writeFile(path, text);
  FakeMachine machine;
  EXPECT_EQ(runQuessal(machine, path).exitStatus, 0);
  // Compared as text, since a state parsed and written again could be equal and still be spelled
  // differently.
  EXPECT_EQ(readFile(path), text);
  EXPECT_EQ(machine.programStarts().size(), 1u);
}

TEST(Quessal, GivesAStateWithoutToneItsToneAndKeepsTheRest) {
  TempDir dir;
  std::filesystem::path path = dir / kDefaultStateFile;
  state::SuiteState silent = defaultSuiteState();
  // Both tone values are zero, which is the case that gets the usual tone.
  silent.toneFrequency = 0;
  silent.toneDuration = 0;
  // Marks the state, so that one replaced by the default as a whole would be noticed.
  silent.fileNames[6] = state::FixedText::of("kept");
  ASSERT_TRUE(state::writeStateFile(path, silent));
  FakeMachine machine;
  EXPECT_EQ(runQuessal(machine, path).exitStatus, 0);
  // Built from the state as written, with only the two tone values changed; everything else has to
  // come back equal.
  state::SuiteState expected = silent;
  expected.toneFrequency = 800;
  expected.toneDuration = 2;
  EXPECT_EQ(stateOf(state::readStateFile(path)), expected);
}

TEST(Quessal, LeavesAnInvalidStateUntouchedAndStartsNothing) {
  TempDir dir;
  std::filesystem::path path = dir / kDefaultStateFile;
  // Valid JSON that breaks the first rule of the format, so the refusal comes from the state's
  // rules and not from the parser.
  writeFile(path, "{\"format\": \"other\"}");
  FakeMachine machine;
  platform::ProgramEnd outcome = runQuessal(machine, path);
  // Status 2 stands for a state that cannot be used, while a failed start gives 1.
  EXPECT_EQ(outcome.exitStatus, 2);
  EXPECT_EQ(outcome.message,
            "quessal: " + path.string() + ": \"format\" is not \"tarrowmere-suite-state\"");
  // The user's file is not replaced by a default, even though it cannot be used.
  EXPECT_EQ(readFile(path), "{\"format\": \"other\"}");
  EXPECT_TRUE(machine.programStarts().empty());
}

TEST(Quessal, SaysWhereTheStateIsWhenOrbelinCannotBeStarted) {
  TempDir dir;
  std::filesystem::path path = dir / kDefaultStateFile;
  FakeMachine machine;
  // The only start that is tried fails.
  machine.setStartResults({false});
  platform::ProgramEnd outcome = runQuessal(machine, path);
  EXPECT_EQ(outcome.exitStatus, 1);
  EXPECT_EQ(outcome.message,
            "quessal: ORBELIN cannot be started; the suite state is kept in " + path.string());
  // The message promises that the state is kept, so the file must be there and readable.
  EXPECT_TRUE(state::readStateFile(path));
}

}  // namespace
}  // namespace vestrope::suite
