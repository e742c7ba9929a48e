/*
 * Runs suite states through parsing, writing and rereading, as text with parseState and
 * serializeState and on disk with readStateFile and writeStateFile. The starting point is mostly
 * kExampleState, edited as raw text where spelling matters, as a Json document where a member is
 * to be changed, or as the parsed state from exampleState(). Refusals are judged by the wording of
 * fault().reason. Tests that touch the disk make their own TempDir, so they share no files and can
 * run in any order.
 */
#include "state/suite_state.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <nlohmann/json.hpp>

#include "support/sample_state.h"
#include "support/test_files.h"

namespace vestrope::state {
namespace {

using support::kExampleState;
using support::readFile;
using support::TempDir;
using support::writeFile;
using Json = nlohmann::ordered_json;

// The result is taken out without a check, so the text has to be one that JsonText::of accepts.
JsonText jsonText(std::string_view text) { return JsonText::of(text).value(); }

// Both ends are included: the defaults give 256 bytes, and allBytes(0xF8, 0xFF) gives 8. The
// counter is an int because an unsigned char would wrap from 255 to 0 and the loop would not end.
std::string allBytes(int from = 0, int to = 255) {
  std::string bytes;
  for (int b = from; b <= to; ++b) bytes.push_back(static_cast<char>(b));
  return bytes;
}

// EXPECT_TRUE is used because the ASSERT macros return without a value, which a function returning
// a SuiteState cannot do.
SuiteState exampleState() {
  platform::Result<SuiteState> read = parseState(kExampleState);
  EXPECT_TRUE(read) << read.fault().reason;
  return *read;
}

TEST(SuiteStateFile, ReadsTheExampleOfTheContract) {
  SuiteState s = exampleState();
  EXPECT_EQ(s.toneFrequency, 800);
  EXPECT_EQ(s.toneDuration, 2);
  // The eight frame characters stand in the JSON text as UTF-8 and are held here as one byte each,
  // for example ╔ as C9 and ═ as CD.
  EXPECT_EQ(s.frameChars, "\xC9\xCD\xBB\xBA\xBA\xC8\xCD\xBC");
  EXPECT_EQ(s.colourFg.size(), 12u);
  EXPECT_EQ(s.colourBg[8], 4);
  ASSERT_EQ(s.printerParams.size(), 6u);
  // The length is given because the second byte is zero; built from the bare literal, the string
  // would end after one byte.
  EXPECT_EQ(s.printerParams[0], std::string("\x01\x00PB", 4));
  EXPECT_EQ(s.printerParams[1], "\x1B@");
  EXPECT_EQ(s.printerParams[3], "\r\n");
  ASSERT_EQ(s.fileNames.size(), 12u);
  // The trailing blanks belong to the value: eight characters of name and six blanks make 14.
  EXPECT_EQ(s.fileNames[2].str(), "NAME.DAT      ");
  EXPECT_EQ(s.fileNames[5].length(), 0u);
  EXPECT_EQ(s.devices.at("COM2:"), "/dev/ttyS1");
  EXPECT_EQ(s.reservedList.text(), "[]");
}

// Every byte value in texts, with handed-on members the program does not
// read, must come back as it went out.
TEST(SuiteStateFile, EveryByteAndEveryForeignMemberSurvivesTheRoundTrip) {
  TempDir dir;
  SuiteState s = exampleState();
  s.frameChars = allBytes(0xF8, 0xFF);
  // Entry 0 must have at least four characters; this one has 4 + 256 = 260, which also shows that
  // no upper limit cuts it.
  s.printerParams[0] = std::string("\x00\xFF\x50\x42", 4) + allBytes();
  s.printerParams[1] = allBytes();
  // A seventh entry goes beyond the six that are required, and its two bytes lie on either side of
  // the end of ASCII.
  s.printerParams.push_back(allBytes(0x7F, 0x80));
  // Between them the next three names hold the lower half, the upper half and the whole of the
  // byte range.
  s.fileNames[5] = FixedText::of(allBytes(0, 127));
  s.fileNames[6] = FixedText::of(allBytes(128, 255));
  s.fileNames[10] = FixedText::of(allBytes());
  // This is the lowest number the format accepts.
  s.reservedValue = -32768;
  s.reservedList = jsonText(R"([1, "ü\u0000", {"z": 1, "a": [null, true, 2.5]}, []])");
  s.otherMembers.set("zeta", jsonText(R"({"b": 1, "a": 2})"));
  s.otherMembers.set("alpha", jsonText(R"("kept")"));

  std::filesystem::path path = dir / "SUITE.STA";
  ASSERT_TRUE(writeStateFile(path, s));
  platform::Result<SuiteState> back = readStateFile(path);
  ASSERT_TRUE(back) << back.fault().reason;
  EXPECT_EQ(back->printerParams, s.printerParams);
  EXPECT_EQ(back->fileNames, s.fileNames);
  EXPECT_EQ(back->frameChars, s.frameChars);
  EXPECT_EQ(back->reservedList.text(), s.reservedList.text());
  EXPECT_EQ(back->otherMembers, s.otherMembers);
  // The whole state is compared last, since the comparisons before it tell which member differs
  // when one fails.
  EXPECT_EQ(*back, s);
  // Written again, the file is the same to the byte.
  EXPECT_EQ(serializeState(*back), readFile(path));
}

// Handed-on values go back as the very text they came in, whatever a JSON
// value in memory could hold of them; a member named twice inside one of
// them is the writer's affair.
TEST(SuiteStateFile, HandsOnReservedAndForeignValuesByteForByte) {
  // Each number is one that a parsed value would lose or print differently: too long for 64 bits,
  // an exponent, a negative zero, a trailing zero.
  const std::string reservedList = "[123456789012345678901234567890, 0.1, 1E2, -0, 1.50]";
  // These are the texts expected after each name in the output. The number in "big" is 2 to the
  // power 64, one more than an unsigned 64-bit integer holds, and "spaced" has its own blanks,
  // line break and escapes.
  const std::vector<std::pair<std::string, std::string>> members = {
      {"reservedValue", "-0"},
      {"reservedList", reservedList},
      {"big", "{\"big\":18446744073709551616}"},
      {"spaced", "[ 1 ,\n\t{ \"a\" : 1e-400 , \"a\" : \"\\u00e9\\/\" } ]"},
      {"devices", "{ \"LPT1:\" : \"LPT1.OUT\" }"},
      {"after", "1.0E+2"},
  };
  // The edits are made on the text, since going through Json would already normalise the numbers
  // and blanks under test.
  std::string text(kExampleState);
  // Both searched texts are 18 characters long and must stand in the example with exactly this
  // spacing. Were one not found, replace would throw for a position past the end.
  text.replace(text.find("\"reservedValue\": 0"), 18, "\"reservedValue\": -0");
  text.replace(text.find("\"reservedList\": []"), 18, "\"reservedList\": " + reservedList);
  // Everything from "devices" up to the last closing brace is replaced, and the brace itself stays
  // to close the object. Two foreign members go in before "devices" and one after it.
  text.replace(text.find("\"devices\""), text.rfind('}') - text.find("\"devices\""),
               "\"big\": {\"big\":18446744073709551616},\n\"spaced\": " + members[3].second +
                   ",\n\"devices\": " + members[4].second + ",\n\"after\":1.0E+2\n");
  platform::Result<SuiteState> read = parseState(text);
  ASSERT_TRUE(read) << read.fault().reason << "\n" << text;
  // The devices are read for use as well as kept as text.
  EXPECT_EQ(read->devices.at("LPT1:"), "LPT1.OUT");

  std::string written = serializeState(*read);
  // The search text has one blank after the colon, while "after" came in with none: the spacing
  // around a member is the writer's, and only the value keeps its spelling.
  for (const auto& [name, value] : members) {
    EXPECT_NE(written.find("\"" + name + "\": " + value), written.npos) << name << "\n" << written;
  }
  platform::Result<SuiteState> again = parseState(written);
  ASSERT_TRUE(again) << again.fault().reason;
  EXPECT_EQ(*again, *read);
  // The second writing is compared with the first, not with the input, whose layout between
  // members differs.
  EXPECT_EQ(serializeState(*again), written);

  // A value the program changes is written as it now is.
  SuiteState changed = *read;
  // The text "-0" was kept for this member, so writing 7 shows that a kept spelling does not
  // outlive a change of the value.
  changed.reservedValue = 7;
  changed.reservedList = jsonText("[1, 2]");
  changed.otherMembers.set("big", jsonText("{\"big\":1}"));
  EXPECT_FALSE(changed == *read);
  written = serializeState(changed);
  // The comma ends the number, so that 7 cannot match the beginning of a longer one.
  EXPECT_NE(written.find("\"reservedValue\": 7,"), written.npos) << written;
  EXPECT_NE(written.find("\"reservedList\": [1, 2],"), written.npos) << written;
  EXPECT_NE(written.find("\"big\": {\"big\":1}"), written.npos) << written;
  // A member left alone keeps its spelling even when its neighbours change.
  EXPECT_NE(written.find("\"after\": 1.0E+2"), written.npos) << written;
}

TEST(SuiteStateFile, WritesTextsReadablyAndMembersInTheirOrder) {
  SuiteState s = exampleState();
  s.fileNames[5] = FixedText::of("\x7F\x01\x81\"\\");
  s.otherMembers.set("zeta", jsonText("1"));
  s.otherMembers.set("alpha", jsonText("2"));
  std::string text = serializeState(s);
  EXPECT_NE(text.find(R"("frameChars": "╔═╗║║╚═╝")"), text.npos) << text;
  // A zero byte inside an entry must not end it, and control characters with a short JSON escape
  // use that one.
  EXPECT_NE(text.find(R"("\u0001\u0000PB", "\u001b@", "", "\r\n", "\f")"), text.npos) << text;
  EXPECT_NE(text.find(R"("\u007f\u0001ü\"\\")"), text.npos) << text;
  // Foreign members come last in the order they were set; "zeta" before "alpha" shows that they
  // are not sorted.
  std::vector<std::string> order = {"format",        "version",    "toneFrequency", "toneDuration",
                                    "reservedValue", "frameChars", "colourFg",      "colourBg",
                                    "printerParams", "fileNames",  "reservedList",  "devices",
                                    "zeta",          "alpha"};
  std::size_t at = 0;
  for (const std::string& name : order) {
    // Each search starts at the previous hit, so a member standing too early is not found. The
    // quotes and colon keep a name from matching inside a longer one.
    std::size_t found = text.find("\"" + name + "\":", at);
    ASSERT_NE(found, text.npos) << name << " missing or out of order in\n" << text;
    at = found;
  }
}

TEST(SuiteStateFile, DevicesTakeDefaultsForMissingNamesAndTravelAsReceived) {
  // An ordered_json keeps its members in the order of the text, so dump() gives them back in that
  // order.
  Json doc = Json::parse(kExampleState);
  // One known port is given and the others are left out; "SCRN:" and "X" are names the program
  // does not take over.
  doc["devices"] = Json::parse(R"({"LPT1:": "/tmp/printer", "SCRN:": "/dev/null", "X": "y"})");
  platform::Result<SuiteState> read = parseState(doc.dump());
  ASSERT_TRUE(read) << read.fault().reason;
  EXPECT_EQ(read->devices.at("LPT1:"), "/tmp/printer");
  EXPECT_EQ(read->devices.at("LPT2:"), "/dev/lp0");
  EXPECT_EQ(read->devices.count("SCRN:"), 0u);
  // The received object is also kept whole among the other members, which is how the names not
  // taken over reach the next writing.
  ASSERT_NE(read->otherMembers.find("devices"), nullptr);
  EXPECT_EQ(read->otherMembers.find("devices")->text(), doc["devices"].dump());

  // A member before "devices" in the file comes after it when written; the
  // state read back is still the same.
  Json reordered = Json::object();
  // An assigned member goes to the end of an ordered_json, so "extra" can stand first only in an
  // object built anew.
  reordered["extra"] = 1;
  for (const auto& [name, value] : doc.items()) reordered[name] = value;
  read = parseState(reordered.dump());
  ASSERT_TRUE(read) << read.fault().reason;
  EXPECT_EQ(stateOf(parseState(serializeState(*read))), *read);

  doc.erase("devices");
  read = parseState(doc.dump());
  ASSERT_TRUE(read) << read.fault().reason;
  EXPECT_EQ(read->devices, platform::defaultDevices());
  // The defaults are used in memory only; a file without "devices" is not given one.
  EXPECT_EQ(serializeState(*read).find("\"devices\""), std::string::npos);
}

TEST(SuiteStateFile, AcceptsWhatTheRulesAllow) {
  Json doc = Json::parse(kExampleState);
  // Numbers are checked for their range alone: a frequency of 0 and a negative duration both pass.
  doc["toneFrequency"] = 0;
  doc["toneDuration"] = -32768;
  // Twelve entries are the minimum, so a thirteenth is kept, and 99 is not checked as a colour.
  doc["colourFg"].push_back(99);
  doc["fileNames"].push_back("EXTRA");
  // Unlike the lists, the frame text has no minimum length.
  doc["frameChars"] = "++";
  platform::Result<SuiteState> read = parseState(doc.dump());
  ASSERT_TRUE(read) << read.fault().reason;
  EXPECT_EQ(read->toneFrequency, 0);
  EXPECT_EQ(read->colourFg.size(), 13u);
  EXPECT_EQ(read->fileNames.size(), 13u);
  // A name keeps the length it came with: five characters here, with no blanks added up to 14.
  EXPECT_EQ(read->fileNames[12].str(), "EXTRA");
}

// One broken rule: the change that breaks it in a sound document, and the complete reason expected
// for it. The name only labels a failure.
struct Fault {
  const char* name;
  // The document is passed by reference, so a case can replace it altogether, as "not an object"
  // does with an array.
  std::function<void(Json&)> change;
  std::string expected;
};

TEST(SuiteStateFile, RefusesStatesThatBreakTheRulesWithOneClearLine) {
  const std::string number = " is not a whole number from -32768 to 32767";
  // Builds 200 lists inside one another. The depth only has to lie beyond the reader's limit; the
  // limit itself is not fixed here.
  std::string deep;
  for (int i = 0; i < 200; ++i) deep += "[";
  for (int i = 0; i < 200; ++i) deep += "]";
  // Limits are missed by as little as possible, so that a check off by one shows up: 32768 where
  // 32767 is the highest, 11 entries where 12 are needed, 3 characters where 4 are. Entries are
  // counted from 0 in the reasons. The characters without a byte take two, three and four bytes in
  // UTF-8, so each length of sequence has to be decoded to name the right code point.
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
      {"two-byte character outside table", [](Json& d) { d["fileNames"][4] = "A\u0100"; },
       "\"fileNames\" entry 4 holds the character U+0100, which stands for no byte"},
      {"four-byte character", [](Json& d) { d["printerParams"][1] = "\U0001F600"; },
       "\"printerParams\" entry 1 holds the character U+1F600, which stands for no byte"},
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
  // A Json object cannot hold one name twice, so the doubled members are put into the text.
  const std::string example(kExampleState);
  std::string doubled = example;
  // The added value 0 is valid by itself, so only the repetition can be the cause of the refusal.
  doubled.insert(doubled.find("\"toneDuration\""), "\"toneFrequency\": 0, ");
  // The devices are read by the program, so a port named twice is as
  // unclear as a member named twice.
  std::string doubledInside = example;
  // The opening brace is exchanged for a brace with another "COM1:" entry, which puts the
  // repetition inside the devices.
  doubledInside.replace(doubledInside.find("{\"LPT1:\""), 1, "{\"COM1:\": \"/dev/null\", ");
  for (const auto& [text, expected] :
       {std::pair{doubled, "the member \"toneFrequency\" is given twice in one object"},
        std::pair{doubledInside, "the member \"COM1:\" is given twice in one object"}}) {
    platform::Result<SuiteState> read = parseState(text);
    EXPECT_FALSE(read) << text;
    EXPECT_EQ(read.fault().reason, expected);
  }
  for (const Fault& fault : faults) {
    // Parsed anew for each case, so that the changes do not add up.
    Json doc = Json::parse(kExampleState);
    fault.change(doc);
    platform::Result<SuiteState> read = parseState(doc.dump());
    EXPECT_FALSE(read) << fault.name;
    EXPECT_EQ(read.fault().reason, fault.expected) << fault.name;
  }
}

TEST(SuiteStateFile, NamesTheFaultOfTextThatIsNoJson) {
  // The list goes from empty and cut-off text over a trailing comma, text after the end and raw
  // control characters to a number too large for a double. The tiny 1e-400 in the test of
  // handed-on values is accepted, while this overflow is refused.
  for (const char* text :
       {"", "{", "{\"format\": \"tarrowmere-suite-state\",}", "{} x", "{\"a\": \"\n\x01\"}",
        "{\"a\": 1e99999999999}",
        // Neither broken UTF-8 nor half a surrogate pair gets past the parser.
        "{\"a\": \"\xC3\"}", "{\"a\": \"\xED\xA0\x80\"}", "{\"a\": \"\\ud800\"}"}) {
    platform::Result<SuiteState> read = parseState(text);
    EXPECT_FALSE(read) << text;
    // With position 0, rfind tests for a beginning. The rest of the line is left open.
    EXPECT_EQ(read.fault().reason.rfind("not valid JSON: ", 0), 0u) << read.fault().reason;
    // One of the texts holds a raw line break and a byte 01; neither may reach the reason, which
    // has to stay a single line.
    EXPECT_EQ(read.fault().reason.find_first_of("\n\r\x01"), std::string::npos)
        << read.fault().reason;
  }
}

TEST(SuiteStateFile, ReportsFilesThatCannotBeRead) {
  TempDir dir;
  EXPECT_EQ(readStateFile(dir / "none").fault().reason,
            "cannot be read: No such file or directory");
  EXPECT_EQ(readStateFile(dir.path()).fault().reason, "is a directory");
  // One byte over the limit, and nothing but blanks: the reason shows that the size is checked
  // before the text is parsed, which would fail as invalid JSON.
  std::string big(kMaxStateFileSize + 1, ' ');
  writeFile(dir / "big", big);
  EXPECT_EQ(readStateFile(dir / "big").fault().reason.rfind("is too large for a suite state", 0),
            0u);
}

TEST(SuiteStateFile, RewriteReplacesTheFileAndLeavesNothingElse) {
  TempDir dir;
  std::filesystem::path path = dir / "SUITE.STA";
  // The old text is long so that writing over it without cutting it would leave a tail for the
  // comparison to find.
  writeFile(path, "old contents, longer than anything the new state could need to hold ... " +
                      std::string(4000, 'x'));
  ::chmod(path.c_str(), 0640);
  SuiteState s = exampleState();
  s.fileNames[2].store("NEW.DAT");
  platform::Status written = writeStateFile(path, s);
  ASSERT_TRUE(written) << written.fault().reason;
  EXPECT_EQ(readFile(path), serializeState(s));
  // No temporary file may stay behind next to the state.
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"SUITE.STA"});
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  // The mask drops the file type and leaves the permission bits. The new file comes from a
  // temporary one, so the old mode has to be carried over to it.
  EXPECT_EQ(info.st_mode & 07777, 0640u);
}

TEST(SuiteStateFile, RewriteThroughALinkReplacesTheFileItPointsTo) {
  TempDir dir;
  writeFile(dir / "real.sta", "old");
  // The target is relative and counts from the link's own directory, not from the working
  // directory.
  std::filesystem::create_symlink("real.sta", dir / "link.sta");
  SuiteState s = exampleState();
  ASSERT_TRUE(writeStateFile(dir / "link.sta", s));
  // Renaming the new file onto the link's name would have turned the link into a plain file and
  // left real.sta old.
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.sta"));
  EXPECT_EQ(readFile(dir / "real.sta"), serializeState(s));
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"link.sta", "real.sta"}));
}

TEST(SuiteStateFile, FailedRewriteSaysWhyAndLeavesTheOldFile) {
  TempDir dir;
  // The temporary file is made in the directory of the target, so a directory that does not exist
  // already fails at that step.
  platform::Status written = writeStateFile(dir / "missing" / "SUITE.STA", exampleState());
  ASSERT_FALSE(written);
  std::string error = written.fault().reason;
  EXPECT_NE(error.find("cannot create a temporary file in"), std::string::npos) << error;
  EXPECT_EQ(error.find('\n'), std::string::npos);

  // Renaming over a directory fails after the temporary file was written.
  std::filesystem::create_directory(dir / "SUITE.STA");
  // The file inside shows afterwards that the directory was not emptied or replaced.
  writeFile(dir / "SUITE.STA" / "inside", "kept");
  written = writeStateFile(dir / "SUITE.STA", exampleState());
  ASSERT_FALSE(written);
  error = written.fault().reason;
  EXPECT_NE(error.find("cannot replace"), std::string::npos) << error;
  // The temporary file has to be removed when the rename fails, not only when it succeeds.
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"SUITE.STA"});
  EXPECT_EQ(readFile(dir / "SUITE.STA" / "inside"), "kept");
}

}  // namespace
}  // namespace vestrope::state
