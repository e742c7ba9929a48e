#include "state/suite_state.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "state/state_files.h"

namespace vestrope {
namespace {

using testing::kExampleState;
using testing::readFile;
using testing::TempDir;
using testing::writeFile;
using Json = nlohmann::ordered_json;

std::string allBytes(int from = 0, int to = 255) {
  std::string bytes;
  for (int b = from; b <= to; ++b) bytes.push_back(static_cast<char>(b));
  return bytes;
}

SuiteState exampleState() {
  StateResult read = parseState(std::string(kExampleState));
  EXPECT_TRUE(read.state) << read.error;
  return *read.state;
}

TEST(SuiteStateFile, ReadsTheExampleOfTheContract) {
  SuiteState s = exampleState();
  EXPECT_EQ(s.toneFrequency, 800);
  EXPECT_EQ(s.toneDuration, 2);
  EXPECT_EQ(s.frameChars, "\xC9\xCD\xBB\xBA\xBA\xC8\xCD\xBC");
  EXPECT_EQ(s.colourFg.size(), 12u);
  EXPECT_EQ(s.colourBg[8], 4);
  ASSERT_EQ(s.printerParams.size(), 6u);
  EXPECT_EQ(s.printerParams[0], std::string("\x01\x00PB", 4));
  EXPECT_EQ(s.printerParams[1], "\x1B@");
  EXPECT_EQ(s.printerParams[3], "\r\n");
  ASSERT_EQ(s.fileNames.size(), 12u);
  EXPECT_EQ(s.fileNames[2].str(), "NAME.DAT      ");
  EXPECT_EQ(s.fileNames[5].length(), 0u);
  EXPECT_EQ(s.devices.at("COM2:"), "/dev/ttyS1");
  EXPECT_TRUE(s.reservedList.empty());
}

// Every byte value in texts, with handed-on members the program does not
// read, must come back as it went out.
TEST(SuiteStateFile, EveryByteAndEveryForeignMemberSurvivesTheRoundTrip) {
  TempDir dir;
  SuiteState s = exampleState();
  s.frameChars = allBytes(0xF8, 0xFF);
  s.printerParams[0] = std::string("\x00\xFF\x50\x42", 4) + allBytes();
  s.printerParams[1] = allBytes();
  s.printerParams.push_back(allBytes(0x7F, 0x80));
  s.fileNames[5] = FixedText::of(allBytes(0, 127));
  s.fileNames[6] = FixedText::of(allBytes(128, 255));
  s.fileNames[10] = FixedText::of(allBytes());
  s.reservedValue = -32768;
  s.reservedList = Json::parse(R"([1, "ü\u0000", {"z": 1, "a": [null, true, 2.5]}, []])");
  s.otherMembers["zeta"] = Json::parse(R"({"b": 1, "a": 2})");
  s.otherMembers["alpha"] = "kept";

  std::filesystem::path path = dir / "SUITE.STA";
  ASSERT_TRUE(writeStateFile(path, s));
  StateResult back = readStateFile(path);
  ASSERT_TRUE(back.state) << back.error;
  EXPECT_EQ(back.state->printerParams, s.printerParams);
  EXPECT_EQ(back.state->fileNames, s.fileNames);
  EXPECT_EQ(back.state->frameChars, s.frameChars);
  EXPECT_EQ(back.state->reservedList.dump(), s.reservedList.dump());
  EXPECT_EQ(back.state->otherMembers.dump(), s.otherMembers.dump());
  EXPECT_EQ(*back.state, s);
  // Written again, the file is the same to the byte.
  EXPECT_EQ(serializeState(*back.state), readFile(path));
}

// Handed-on values go back as the very text they came in, whatever a JSON
// value in memory could hold of them; a member named twice inside one of
// them is the writer's affair.
TEST(SuiteStateFile, HandsOnReservedAndForeignValuesByteForByte) {
  const std::string reservedList = "[123456789012345678901234567890, 0.1, 1E2, -0, 1.50]";
  const std::vector<std::pair<std::string, std::string>> members = {
      {"reservedValue", "-0"},
      {"reservedList", reservedList},
      {"big", "{\"big\":18446744073709551616}"},
      {"spaced", "[ 1 ,\n\t{ \"a\" : 1e-400 , \"a\" : \"\\u00e9\\/\" } ]"},
      {"devices", "{ \"LPT1:\" : \"LPT1.OUT\" }"},
      {"after", "1.0E+2"},
  };
  std::string text(kExampleState);
  text.replace(text.find("\"reservedValue\": 0"), 18, "\"reservedValue\": -0");
  text.replace(text.find("\"reservedList\": []"), 18, "\"reservedList\": " + reservedList);
  text.replace(text.find("\"devices\""), text.rfind('}') - text.find("\"devices\""),
               "\"big\": {\"big\":18446744073709551616},\n\"spaced\": " + members[3].second +
                   ",\n\"devices\": " + members[4].second + ",\n\"after\":1.0E+2\n");
  StateResult read = parseState(text);
  ASSERT_TRUE(read.state) << read.error << "\n" << text;
  EXPECT_EQ(read.state->devices.at("LPT1:"), "LPT1.OUT");

  std::string written = serializeState(*read.state);
  for (const auto& [name, value] : members) {
    EXPECT_NE(written.find("\"" + name + "\": " + value), written.npos) << name << "\n" << written;
  }
  StateResult again = parseState(written);
  ASSERT_TRUE(again.state) << again.error;
  EXPECT_EQ(*again.state, *read.state);
  EXPECT_EQ(serializeState(*again.state), written);

  // A value the program changes is written as it now is.
  SuiteState changed = *read.state;
  changed.reservedValue = 7;
  changed.reservedList.push_back(1);
  changed.otherMembers["big"]["big"] = 1;
  EXPECT_FALSE(changed == *read.state);
  written = serializeState(changed);
  EXPECT_NE(written.find("\"reservedValue\": 7,"), written.npos) << written;
  EXPECT_NE(written.find("\"reservedList\": [1.2345678901234568e+29,0.1,100.0,0,1.5,1]"),
            written.npos)
      << written;
  EXPECT_NE(written.find("\"big\": {\"big\":1}"), written.npos) << written;
  EXPECT_NE(written.find("\"after\": 1.0E+2"), written.npos) << written;
}

TEST(SuiteStateFile, WritesTextsReadablyAndMembersInTheirOrder) {
  SuiteState s = exampleState();
  s.fileNames[5] = FixedText::of("\x7F\x01\x81\"\\");
  s.otherMembers["zeta"] = 1;
  s.otherMembers["alpha"] = 2;
  std::string text = serializeState(s);
  EXPECT_NE(text.find(R"("frameChars": "╔═╗║║╚═╝")"), text.npos) << text;
  EXPECT_NE(text.find(R"("\u0001\u0000PB", "\u001b@", "", "\r\n", "\f")"), text.npos) << text;
  EXPECT_NE(text.find(R"("\u007f\u0001ü\"\\")"), text.npos) << text;
  std::vector<std::string> order = {"format",        "version",    "toneFrequency", "toneDuration",
                                    "reservedValue", "frameChars", "colourFg",      "colourBg",
                                    "printerParams", "fileNames",  "reservedList",  "devices",
                                    "zeta",          "alpha"};
  std::size_t at = 0;
  for (const std::string& name : order) {
    std::size_t found = text.find("\"" + name + "\":", at);
    ASSERT_NE(found, text.npos) << name << " missing or out of order in\n" << text;
    at = found;
  }
}

TEST(SuiteStateFile, DevicesTakeDefaultsForMissingNamesAndTravelAsReceived) {
  Json doc = Json::parse(kExampleState);
  doc["devices"] = Json::parse(R"({"LPT1:": "/tmp/printer", "SCRN:": "/dev/null", "X": "y"})");
  StateResult read = parseState(doc.dump());
  ASSERT_TRUE(read.state) << read.error;
  EXPECT_EQ(read.state->devices.at("LPT1:"), "/tmp/printer");
  EXPECT_EQ(read.state->devices.at("LPT2:"), "/dev/lp0");
  EXPECT_EQ(read.state->devices.count("SCRN:"), 0u);
  EXPECT_EQ(read.state->otherMembers.at("devices").dump(), doc["devices"].dump());

  // A member before "devices" in the file comes after it when written; the
  // state read back is still the same.
  Json reordered = Json::object();
  reordered["extra"] = 1;
  for (const auto& [name, value] : doc.items()) reordered[name] = value;
  read = parseState(reordered.dump());
  ASSERT_TRUE(read.state) << read.error;
  EXPECT_EQ(parseState(serializeState(*read.state)).state, read.state);

  doc.erase("devices");
  read = parseState(doc.dump());
  ASSERT_TRUE(read.state) << read.error;
  EXPECT_EQ(read.state->devices, platform::defaultDevices());
  EXPECT_EQ(serializeState(*read.state).find("\"devices\""), std::string::npos);
}

TEST(SuiteStateFile, AcceptsWhatTheRulesAllow) {
  Json doc = Json::parse(kExampleState);
  doc["toneFrequency"] = 0;
  doc["toneDuration"] = -32768;
  doc["colourFg"].push_back(99);
  doc["fileNames"].push_back("EXTRA");
  doc["frameChars"] = "++";
  StateResult read = parseState(doc.dump());
  ASSERT_TRUE(read.state) << read.error;
  EXPECT_EQ(read.state->toneFrequency, 0);
  EXPECT_EQ(read.state->colourFg.size(), 13u);
  EXPECT_EQ(read.state->fileNames.size(), 13u);
  EXPECT_EQ(read.state->fileNames[12].str(), "EXTRA");
}

struct Fault {
  const char* name;
  std::function<void(Json&)> change;
  std::string expected;
};

TEST(SuiteStateFile, RefusesStatesThatBreakTheRulesWithOneClearLine) {
  const std::string number = " is not a whole number from -32768 to 32767";
  std::string deep;
  for (int i = 0; i < 200; ++i) deep += "[";
  for (int i = 0; i < 200; ++i) deep += "]";
  const std::vector<Fault> faults = {
      {"format", [](Json& d) { d["format"] = "other"; },
       "\"format\" is not \"tarrowmere-suite-state\""},
      {"no format", [](Json& d) { d.erase("format"); }, "\"format\" is missing"},
      {"version", [](Json& d) { d["version"] = 2; }, "\"version\" is not 1"},
      {"version text", [](Json& d) { d["version"] = "1"; }, "\"version\" is not 1"},
      {"frequency too high", [](Json& d) { d["toneFrequency"] = 32768; },
       "\"toneFrequency\"" + number},
      {"frequency too low", [](Json& d) { d["toneFrequency"] = -32769; },
       "\"toneFrequency\"" + number},
      {"duration fraction", [](Json& d) { d["toneDuration"] = 2.5; }, "\"toneDuration\"" + number},
      {"reserved value text", [](Json& d) { d["reservedValue"] = "0"; },
       "\"reservedValue\"" + number},
      {"no reserved value", [](Json& d) { d.erase("reservedValue"); },
       "\"reservedValue\" is missing"},
      {"frame not text", [](Json& d) { d["frameChars"] = 8; }, "\"frameChars\" is not a text"},
      {"frame outside table", [](Json& d) { d["frameChars"] = "\u2603"; },
       "\"frameChars\" holds the character U+2603, which stands for no byte"},
      {"short colours", [](Json& d) { d["colourFg"].erase(11); },
       "\"colourFg\" has 11 entries; at least 12 are needed"},
      {"colour not list", [](Json& d) { d["colourBg"] = 1; }, "\"colourBg\" is not a list"},
      {"colour entry", [](Json& d) { d["colourBg"][3] = "x"; }, "\"colourBg\" entry 3" + number},
      {"few printer params", [](Json& d) { d["printerParams"].erase(5); },
       "\"printerParams\" has 5 entries; at least 6 are needed"},
      {"short printer values", [](Json& d) { d["printerParams"][0] = "\u0001PB"; },
       "\"printerParams\" entry 0 has 3 characters; at least 4 are needed"},
      {"printer param number", [](Json& d) { d["printerParams"][2] = 5; },
       "\"printerParams\" entry 2 is not a text"},
      {"few file names", [](Json& d) { d["fileNames"].erase(11); },
       "\"fileNames\" has 11 entries; at least 12 are needed"},
      {"file name outside table", [](Json& d) { d["fileNames"][3] = "\u20ac.DAT"; },
       "\"fileNames\" entry 3 holds the character U+20AC, which stands for no byte"},
      {"no reserved list", [](Json& d) { d.erase("reservedList"); }, "\"reservedList\" is missing"},
      {"reserved list object", [](Json& d) { d["reservedList"] = Json::object(); },
       "\"reservedList\" is not a list"},
      {"devices not object", [](Json& d) { d["devices"] = 5; }, "\"devices\" is not an object"},
      {"device not text", [](Json& d) { d["devices"]["LPT1:"] = 3; },
       "\"devices\" member \"LPT1:\" is not a text"},
      {"nested too deeply", [&deep](Json& d) { d["reservedList"] = Json::parse(deep); },
       "lists or objects are nested too deeply"},
      {"not an object", [](Json& d) { d = Json::array({1}); }, "not a JSON object"},
  };
  const std::string example(kExampleState);
  std::string doubled = example;
  doubled.insert(doubled.find("\"toneDuration\""), "\"toneFrequency\": 0, ");
  // The devices are read by the program, so a port named twice is as
  // unclear as a member named twice.
  std::string doubledInside = example;
  doubledInside.replace(doubledInside.find("{\"LPT1:\""), 1, "{\"COM1:\": \"/dev/null\", ");
  for (const auto& [text, expected] :
       {std::pair{doubled, "the member \"toneFrequency\" is given twice in one object"},
        std::pair{doubledInside, "the member \"COM1:\" is given twice in one object"}}) {
    StateResult read = parseState(text);
    EXPECT_FALSE(read.state) << text;
    EXPECT_EQ(read.error, expected);
  }
  for (const Fault& fault : faults) {
    Json doc = Json::parse(kExampleState);
    fault.change(doc);
    StateResult read = parseState(doc.dump());
    EXPECT_FALSE(read.state) << fault.name;
    EXPECT_EQ(read.error, fault.expected) << fault.name;
  }
}

TEST(SuiteStateFile, NamesTheFaultOfTextThatIsNoJson) {
  for (const char* text : {"", "{", "{\"format\": \"tarrowmere-suite-state\",}", "{} x",
                           "{\"a\": \"\n\x01\"}", "{\"a\": 1e99999999999}"}) {
    StateResult read = parseState(text);
    EXPECT_FALSE(read.state) << text;
    EXPECT_EQ(read.error.rfind("not valid JSON: ", 0), 0u) << read.error;
    EXPECT_EQ(read.error.find_first_of("\n\r\x01"), std::string::npos) << read.error;
  }
}

TEST(SuiteStateFile, ReportsFilesThatCannotBeRead) {
  TempDir dir;
  EXPECT_EQ(readStateFile(dir / "none").error, "cannot be read: No such file or directory");
  EXPECT_EQ(readStateFile(dir.path()).error, "is a directory");
  std::string big(kMaxStateFileSize + 1, ' ');
  writeFile(dir / "big", big);
  EXPECT_EQ(readStateFile(dir / "big").error.rfind("is too large for a suite state", 0), 0u);
}

TEST(SuiteStateFile, RewriteReplacesTheFileAndLeavesNothingElse) {
  TempDir dir;
  std::filesystem::path path = dir / "SUITE.STA";
  writeFile(path, "old contents, longer than anything the new state could need to hold ... " +
                      std::string(4000, 'x'));
  ::chmod(path.c_str(), 0640);
  SuiteState s = exampleState();
  s.fileNames[2].store("NEW.DAT");
  std::string error;
  ASSERT_TRUE(writeStateFile(path, s, &error)) << error;
  EXPECT_EQ(readFile(path), serializeState(s));
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"SUITE.STA"});
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
}

TEST(SuiteStateFile, RewriteThroughALinkReplacesTheFileItPointsTo) {
  TempDir dir;
  writeFile(dir / "real.sta", "old");
  std::filesystem::create_symlink("real.sta", dir / "link.sta");
  SuiteState s = exampleState();
  ASSERT_TRUE(writeStateFile(dir / "link.sta", s));
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.sta"));
  EXPECT_EQ(readFile(dir / "real.sta"), serializeState(s));
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"link.sta", "real.sta"}));
}

TEST(SuiteStateFile, FailedRewriteSaysWhyAndLeavesTheOldFile) {
  TempDir dir;
  std::string error;
  EXPECT_FALSE(writeStateFile(dir / "missing" / "SUITE.STA", exampleState(), &error));
  EXPECT_NE(error.find("cannot create a temporary file in"), std::string::npos) << error;
  EXPECT_EQ(error.find('\n'), std::string::npos);

  // Renaming over a directory fails after the temporary file was written.
  std::filesystem::create_directory(dir / "SUITE.STA");
  writeFile(dir / "SUITE.STA" / "inside", "kept");
  EXPECT_FALSE(writeStateFile(dir / "SUITE.STA", exampleState(), &error));
  EXPECT_NE(error.find("cannot replace"), std::string::npos) << error;
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"SUITE.STA"});
  EXPECT_EQ(readFile(dir / "SUITE.STA" / "inside"), "kept");
}

}  // namespace
}  // namespace vestrope
