/*
 * Runs the export listing on an in-memory machine and compares the printer file, the screen and
 * the status line with texts built by hand. A test sets the state, writes the export file, queues
 * keys, calls `listExportFile` and then reads back what was recorded. The queued keys must fit the
 * order of the waits: the target question (skipped for SCRN:), the width question when the forms
 * width is below 79, then pauses or error messages, then the closing message. State changes belong
 * before the first `ctx()`, which builds the context.
 */
#include "commands/listing_report.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "commands/listing_fixture.h"
#include "forms/main_screen_values.h"
#include "support/screen_assert.h"
#include "ui/screen_drawing.h"

namespace vestrope::support {
namespace {

using ::testing::Contains;
using ::testing::IsSubsetOf;

const std::string kTitle = "Tarrowmere: Mailmerge File Listing";
const std::string kDate = "Date Produced: 01-31-1995";
// Status texts have their leading blanks but no trailing ones, as `statuses` keeps them. To
// compare one with `statusAtWait`, which returns all 80 columns, wrap it in `padded(..., 80)`.
const std::string kPrinting = std::string(24, ' ') + "Printing Exported Data Listing";
const std::string kEnd = std::string(31, ' ') + "END of REPORT...";
const std::string kWaiting = std::string(34, ' ') + "Waiting...";

// Dropping the first digit of 100 + i gives two-digit numbers: record 7 becomes "107" and then
// "Record 07". The texts are unique up to 100 records; record 101 is "Record 01" again.
std::vector<std::string> records(int count) {
  std::vector<std::string> lines;
  for (int i = 1; i <= count; ++i) lines.push_back("Record " + std::to_string(100 + i).substr(1));
  return lines;
}

// Three heading lines come first, so record n is printed line n + 3. The page and pause tests
// count on this.
std::vector<std::string> withHeading(const std::vector<std::string>& lines) {
  std::vector<std::string> texts{kTitle, kDate, ""};
  texts.insert(texts.end(), lines.begin(), lines.end());
  return texts;
}

// Whether `part` occurs in `all` in the same order (not necessarily side by side).
bool inOrder(const std::vector<std::string>& all, const std::vector<std::string>& part) {
  // The number of texts of `part` matched so far. An entry of `all` serves one match at most, so a
  // text listed twice in `part` must occur twice. When `next` reaches the end of `part`, the size
  // test in the loop stops `part[next]` from being read out of range.
  std::size_t next = 0;
  for (const std::string& s : all)
    if (next < part.size() && s == part[next]) ++next;
  return next == part.size();
}

// The margin counts as part of the forms width: 30 columns less 5 blanks leave 25 for text, so the
// title is cut after "Mailmerge Fil". The empty record still prints as 30 blanks.
TEST_F(ListingTest, PrinterFileGetsStartStringsMarginsCutAndPaddedLines) {
  setPrinterStrings("\x1b@", "G2", "\r\n", "\f");
  writeExport({"1,\"Mr.\",\"Smith\",\"John\"", "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ", ""});
  ctx().formsWidth = 30;
  ctx().formsMargin = 5;
  machine.type("2y");
  // Held back until a wait, because a key found by the look between two lines would pause the
  // listing.
  machine.later("k");
  commands::listExportFile(ctx());
  EXPECT_EQ(readFile("LIST.PRN"),
            "\x1b@G2\r\n"
            "     Tarrowmere: Mailmerge Fil\r\n"
            "     Date Produced: 01-31-1995\r\n" +
                std::string(30, ' ') +
                "\r\n"
                "     1,\"Mr.\",\"Smith\",\"John\"   \r\n"
                "     0123456789ABCDEFGHIJKLMNO\r\n" +
                std::string(30, ' ') + "\r\n\f");
  // The width question makes no sound by itself. The tone counted in `AskedBelow79OnBothTargets`
  // comes from a key that is no answer.
  EXPECT_TRUE(machine.tones().empty());
  EXPECT_EQ(machine.keysLeft(), 0u);
  EXPECT_EQ(ctx().files.openCount(), 0u);
  EXPECT_TRUE(inOrder(machine.statuses, {kPrinting, kEnd}));
}

struct OffsetCase {
  int offset;
  // The expected lines without their trailing blanks; `printed` pads them to the 12 columns of the
  // test.
  std::vector<std::string> windows;
};

class ListingOffsets : public ListingTest, public ::testing::WithParamInterface<OffsetCase> {};

// The offset takes columns from the front of margin and text together. Offset 3 leaves 2 of the 5
// margin blanks; offset 7 takes the whole margin and 2 letters, so "ABCDEFGH" prints from the "C"
// on.
TEST_P(ListingOffsets, MarginFiveWithOffset) {
  writeExport({"ABCDEFGH"});
  ctx().formsWidth = 12;
  ctx().formsMargin = 5;
  ctx().formsOffset = static_cast<std::int16_t>(GetParam().offset);
  machine.type("2y");
  machine.later("k");
  commands::listExportFile(ctx());
  EXPECT_EQ(readFile("LIST.PRN"), printed(GetParam().windows, 12));
}

INSTANTIATE_TEST_SUITE_P(
    Listing, ListingOffsets,
    ::testing::Values(OffsetCase{0, {"     Tarrowm", "     Date Pr", "", "     ABCDEFG"}},
                      OffsetCase{3, {"  Tarrowmere", "  Date Produ", "", "  ABCDEFGH"}},
                      OffsetCase{7, {"rrowmere: Ma", "te Produced:", "", "CDEFGH"}}));

TEST_F(ListingTest, FormsLength66PutsFiftyNineLinesOnAPage) {
  setPrinterStrings("S1", "", "\r\n", "\f");
  writeExport(records(60));
  machine.type("2");
  machine.later("k");
  commands::listExportFile(ctx());
  const std::string bytes = readFile("LIST.PRN");
  EXPECT_EQ(bytes, printed(withHeading(records(60)), 80));
  // Printed line 60 is record 57: the new page comes just before it.
  EXPECT_NE(bytes.find(std::string(80, ' ').replace(0, 9, "Record 56") + "\r\n\f\r\nRecord 57"),
            std::string::npos);
  // The 63 printed lines fill one page and start another: one new page string at the break, one at
  // the end.
  EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\f'), 2);
}

TEST_F(ListingTest, PageBreakComesWhenTheCountPassesNineTenths) {
  writeExport(records(20));
  // Nine tenths of 20 is 18: the 19th line starts the second page.
  ctx().formsLength = 20;
  machine.type("2");
  machine.later("k");
  commands::listExportFile(ctx());
  EXPECT_EQ(readFile("LIST.PRN"), printed(withHeading(records(20)), 80, 18));
}

// With a limit of 0 the first line is already past it, so a new page comes even before the title.
// `printed` cannot express this, as with 0 lines a page it breaks once and then no more; the
// expected bytes are therefore put together here. Five lines give five breaks and the final one.
TEST_F(ListingTest, FormsLength0StartsEveryLineOnANewPage) {
  setPrinterStrings("S1", "", "\r\n", "\f");
  writeExport(records(2));
  ctx().formsLength = 0;
  machine.type("2");
  machine.later("k");
  commands::listExportFile(ctx());
  std::string expected = "S1\r\n";
  for (const std::string& text : withHeading(records(2)))
    expected += "\f\r\n" + padded(text, 80) + "\r\n";
  EXPECT_EQ(readFile("LIST.PRN"), expected + "\f");
}

// An export file of no bytes is not treated as a missing one: the heading still prints and the
// final new page follows.
TEST_F(ListingTest, EmptyExportFileListsTheHeadingAndEjectsThePage) {
  writeExport({});
  machine.type("2");
  machine.later("k");
  commands::listExportFile(ctx());
  EXPECT_EQ(readFile("LIST.PRN"), printed({kTitle, kDate, ""}, 80));
}

struct FailureCase {
  const char* name;
  // Where the printer stops taking bytes, counted back from the end of
  // the complete listing: mid-line, or just before the final new page.
  std::size_t bytesShort;
  char key;  // at the "Error writing to" message
};

class ListingPrinterFailure : public ListingTest,
                              public ::testing::WithParamInterface<FailureCase> {};

// The waits are 0 for the target question, 1 for the write error and 2 for the closing message.
// After Esc nothing more is sent, not even the new page, so the file ends at the limit although
// there is room again by then.
TEST_P(ListingPrinterFailure, RetryResendsTheRestAndEscGivesUp) {
  writeExport(records(10));
  const std::string complete = printed(withHeading(records(10)), 80);
  // With lines of 82 bytes and a new page string of one byte, 150 bytes short means that the new
  // page, the line of record 10 and 67 bytes of record 9 are missing: the printer stops 15 bytes
  // into a line.
  const std::size_t limit = complete.size() - GetParam().bytesShort;
  machine.type("2");
  machine.later(platform::Key::character(GetParam().key)).later("k");
  {
    FileSizeLimit full(limit);
    // Room is made while the error message waits and before its key is handed out, so the retry
    // can succeed. The callback refers to `full`, which ends with this block; no wait may come
    // after the block.
    machine.onWait = [&](std::size_t wait) {
      if (wait == 1) full.lift();
    };
    commands::listExportFile(ctx());
  }
  const bool retried = GetParam().key != platform::keys::kEsc;
  EXPECT_EQ(readFile("LIST.PRN"), retried ? complete : complete.substr(0, limit));
  ASSERT_EQ(machine.screensAtWaits.size(), 3u);
  // The name stands in a field of 14 columns, here LIST.PRN and 6 blanks.
  EXPECT_EQ(machine.statusAtWait(1),
            padded(std::string(27, ' ') + "Error writing to LIST.PRN      ...", 80));
  EXPECT_EQ(machine.statusAtWait(2), padded(kEnd, 80));
  if (retried) {
    // After a retry the error text gives way to an empty row and then to the printing text again.
    EXPECT_TRUE(inOrder(machine.statuses, {kPrinting, "", kPrinting, kEnd}));
  }
}

// Two different keys, 'r' and a blank, stand for retry, since Esc is the key that gives up.
INSTANTIATE_TEST_SUITE_P(Listing, ListingPrinterFailure,
                         ::testing::Values(FailureCase{"MidLineRetry", 150, 'r'},
                                           FailureCase{"MidLineEsc", 150, platform::keys::kEsc},
                                           FailureCase{"NewPageRetry", 1, ' '},
                                           FailureCase{"NewPageEsc", 1, platform::keys::kEsc}),
                         [](const auto& info) { return std::string(info.param.name); });

// A listing into a file many gathered writes long, whose disk fills in
// the middle of one of them: the retry sends exactly what the file did
// not take, nothing twice; Esc leaves what it took.
class ListingGatheredFailure : public ListingTest, public ::testing::WithParamInterface<char> {};

// The 500 extra records add 41000 bytes, far more than the division by 82 rounds off, so the
// listing is longer than three gathered writes. The limit falls a little over a third of the way
// into the second.
TEST_P(ListingGatheredFailure, RetryAfterAPartialGatheredWriteSendsOnlyTheRest) {
  // Each record prints as a line of 82 bytes.
  const int count = static_cast<int>(3 * platform::kGatherBytes / 82) + 500;
  writeExport(records(count));
  const std::string complete = printed(withHeading(records(count)), 80);
  ASSERT_GT(complete.size(), 3 * platform::kGatherBytes);
  const std::size_t limit = platform::kGatherBytes + platform::kGatherBytes / 3 + 7;
  machine.type("2");
  machine.later(platform::Key::character(GetParam())).later("k");
  {
    FileSizeLimit full(limit);
    machine.onWait = [&](std::size_t wait) {
      if (wait == 1) full.lift();
    };
    commands::listExportFile(ctx());
  }
  const bool retried = GetParam() != platform::keys::kEsc;
  const std::string written = readFile("LIST.PRN");
  EXPECT_EQ(written.size(), retried ? complete.size() : limit);
  // The size is checked first and the content as a plain truth value, so that a failure does not
  // print two whole listings.
  EXPECT_TRUE(written == (retried ? complete : complete.substr(0, limit)));
  ASSERT_EQ(machine.screensAtWaits.size(), 3u);
  EXPECT_EQ(machine.statusAtWait(1),
            padded(std::string(27, ' ') + "Error writing to LIST.PRN      ...", 80));
  EXPECT_EQ(machine.statusAtWait(2), padded(kEnd, 80));
}

INSTANTIATE_TEST_SUITE_P(Listing, ListingGatheredFailure,
                         ::testing::Values('r', platform::keys::kEsc),
                         [](const auto& info) { return info.param == 'r' ? "Retry" : "Esc"; });

// /dev/full can be opened but refuses writes for want of space, so the retry fails just as the
// first attempt did. The four waits are the target question, the error twice, and the closing
// message that follows Esc.
TEST_F(ListingTest, PrinterWhoseWritesAllFailIsRetriedThenGivenUp) {
  state_.devices["LPT1:"] = "/dev/full";
  setDestination("LPT1:");
  setPrinterStrings("", "", "", "\f");
  writeExport(records(3));
  machine.type("2");
  machine.later("r").later(kEsc).later("k");
  commands::listExportFile(ctx());
  const std::string error = padded(std::string(27, ' ') + "Error writing to LPT1:         ...", 80);
  ASSERT_EQ(machine.screensAtWaits.size(), 4u);
  EXPECT_EQ(machine.statusAtWait(1), error);
  EXPECT_EQ(machine.statusAtWait(2), error);
  EXPECT_EQ(machine.statusAtWait(3), padded(kEnd, 80));
  EXPECT_TRUE(machine.tones().empty());
}

TEST_F(ListingTest, APrinterThatTakesNoBytesTimesOutIntoTheWriteErrorHandler) {
  // A FIFO whose reader never reads, holding a page at most.
  const std::filesystem::path fifo = path("printer");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // The reader must be there before the listing runs, because a FIFO without one counts as a port
  // that cannot be opened. O_NONBLOCK lets this call return although there is no writer yet.
  int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  ::fcntl(reader, F_SETPIPE_SZ, 4096);
  ::setenv(platform::kDeviceTimeoutVariable, "20", 1);
  state_.devices["COM1:"] = fifo.string();
  setDestination("COM1:");
  // 203 printed lines of at least 80 bytes make over 16000 bytes, well above the 4096 asked for
  // the pipe, so the writes must stall.
  writeExport(records(200));
  machine.type("2");
  // The pipe is still full at the retry, so the same message returns and Esc is needed to give up.
  machine.later("r").later(kEsc).later("k");
  commands::listExportFile(ctx());
  ::unsetenv(platform::kDeviceTimeoutVariable);
  ::close(reader);
  const std::string error = padded(std::string(27, ' ') + "Error writing to COM1:         ...", 80);
  ASSERT_EQ(machine.screensAtWaits.size(), 4u);
  EXPECT_EQ(machine.statusAtWait(1), error);
  EXPECT_EQ(machine.statusAtWait(2), error);
  EXPECT_EQ(machine.statusAtWait(3), padded(kEnd, 80));
}

// A failed open does not end the command: the target question comes back, and a further key, Esc,
// leaves it.
TEST_F(ListingTest, APortWithNoReaderIsAPortThatCannotBeOpened) {
  ASSERT_EQ(::mkfifo(path("printer").c_str(), 0600), 0);
  state_.devices["COM1:"] = path("printer").string();
  setDestination("COM1:");
  writeExport(records(3));
  machine.type("2");
  machine.later(" ").later(kEsc);
  commands::listExportFile(ctx());
  EXPECT_THAT(machine.statuses, Contains(std::string(30, ' ') + "Opening file COM1:"));
  ASSERT_EQ(machine.screensAtWaits.size(), 3u);
  EXPECT_EQ(machine.statusAtWait(1),
            padded(std::string(25, ' ') + "Unable to open file COM1:         ...", 80));
  EXPECT_EQ(machine.statusAtWait(2).substr(0, 53),
            std::string(25, ' ') + "ENTER  (1)SCREEN  (2)PRINTER");
}

TEST_F(ListingTest, KeyPausesTypedAheadKeysAreDroppedAndEscStopsAfterTheLine) {
  writeExport(records(10));
  machine.type("2");
  // Printed line 5 (record 2) finds the key; two more were typed ahead.
  machine.pressAfterPolls(5, platform::Key::character('x'));
  // The first number is the count of looks until the key shows. The looks that drop typed-ahead
  // keys find 'y' and 'z'. The next look finds nothing, because Esc is due one look later, so Esc
  // is left for the wait. With a count of 1 it would be dropped like the others.
  machine.pressAfterPolls(1, platform::Key::character('y'));
  machine.pressAfterPolls(1, platform::Key::character('z'));
  machine.pressAfterPolls(2, kEsc);
  machine.later("k");
  commands::listExportFile(ctx());
  // The stop is no abort: the last page is still ejected.
  EXPECT_EQ(readFile("LIST.PRN"), printed(withHeading(records(2)), 80));
  ASSERT_EQ(machine.screensAtWaits.size(), 3u);
  EXPECT_EQ(machine.statusAtWait(1), padded(kWaiting, 80));
  EXPECT_EQ(machine.statusAtWait(2), padded(kEnd, 80));
}

// SCRN: brings no target question, so the pause is wait 0. The key 'c' is due at the second look
// and so is left for the pause. The 13 texts must then fill rows 1 to 13 with none lost or
// repeated, and row 14 stays blank.
TEST_F(ListingTest, PauseOnTheScreenResumesWhereItStopped) {
  setDestination("SCRN:");
  writeExport(records(10));
  machine.pressAfterPolls(5, platform::Key::character('x'));
  machine.pressAfterPolls(2, platform::Key::character('c'));
  machine.later("k");
  commands::listExportFile(ctx());
  ASSERT_EQ(machine.screensAtWaits.size(), 2u);
  EXPECT_EQ(machine.statusAtWait(0), padded(kWaiting, 80));
  const auto& screen = machine.screensAtWaits[1];
  const std::vector<std::string> texts = withHeading(records(10));
  for (std::size_t i = 0; i < texts.size(); ++i) EXPECT_EQ(screen[i], padded(texts[i], 80));
  EXPECT_EQ(screen[texts.size()], std::string(80, ' '));
  EXPECT_TRUE(inOrder(machine.statuses, {kPrinting, kWaiting, kPrinting, kEnd}));
}

// On the screen the margin has no effect but the offset does: "Record 08" shows as "ord 08". A
// forms width of 120 does not make the line wider than 79 columns.
TEST_F(ListingTest, ScreenListingIs79WideWithOffsetAndScrollsUnderTheStatusLine) {
  setDestination("SCRN:");
  ctx().formsWidth = 120;
  ctx().formsMargin = 5;
  ctx().formsOffset = 3;
  const std::string longLine(100, 'L');
  writeExport([&] {
    auto lines = records(29);
    lines.push_back(longLine);
    return lines;
  }());
  machine.later("k");
  commands::listExportFile(ctx());
  ASSERT_EQ(machine.screensAtWaits.size(), 1u);
  const auto& screen = machine.screensAtWaits[0];
  // 33 printed lines: rows 1 to 23 hold lines 11 to 33, row 24 is where
  // the next would go.
  for (int row = 1; row <= 22; ++row)
    EXPECT_EQ(screen[row - 1], padded("ord " + std::to_string(107 + row).substr(1), 80));
  // The 100 letters are cut to 79 columns before the offset takes 3 from the front, so 76 remain
  // and nothing moves in from the right.
  EXPECT_EQ(screen[22], std::string(76, 'L') + "    ");
  EXPECT_EQ(screen[23], std::string(80, ' '));
  EXPECT_EQ(screen[24], padded(kEnd, 80));
  // The screen is cleared and the main screen painted again.
  platform::FakeMachine fresh;
  // A second context paints the screen to compare with. The forms values have to be copied after
  // `initialiseWorkingValues`, which puts margin and offset back to 0, and before the painting,
  // which shows them.
  ui::Context painted(fresh, state_);
  ui::initialiseWorkingValues(painted);
  painted.formsWidth = ctx().formsWidth;
  painted.formsMargin = ctx().formsMargin;
  painted.formsOffset = ctx().formsOffset;
  ui::setRole(painted, ui::roleNormal);
  painted.screen.clear();
  forms::paintMainScreen(painted);
  EXPECT_TRUE(sameScreen(ScreenImage(painted.screen), ctx().screen));
}

TEST_F(ListingTest, ScreenShowsTheFileBytesAsTheyAre) {
  setDestination("SCRN:");
  // The length is given because the text holds a zero byte, where a plain C string would end. The
  // escape sequence and the bell must arrive as characters and not act on the screen.
  const std::string raw("A\x1b[2J\x07\x00\x7f\xc9\x1bZ", 11);
  writeExport({raw});
  machine.later("k");
  commands::listExportFile(ctx());
  EXPECT_EQ(machine.screensAtWaits.at(0)[3], padded(raw, 80));
}

struct WidthCase {
  std::int16_t width;
  const char* destination;
};

class ListingWidthQuestion : public ListingTest, public ::testing::WithParamInterface<WidthCase> {};

TEST_P(ListingWidthQuestion, AskedBelow79OnBothTargets) {
  setDestination(GetParam().destination);
  writeExport(records(1));
  ctx().formsWidth = GetParam().width;
  const bool screen = std::string(GetParam().destination) == "SCRN:";
  const bool asked = GetParam().width < 79;
  if (!screen) machine.type("2");
  if (asked) machine.type("xY");
  machine.later("k");
  commands::listExportFile(ctx());
  // The number of waits before the width question: one for the printer, which has the target
  // question first. 'x' is no answer, so it makes a tone and the question stays for a second wait;
  // 'Y' shows that a capital is accepted too. With the closing message that is three waits more,
  // or one when nothing is asked.
  std::size_t question = screen ? 0 : 1;
  ASSERT_EQ(machine.screensAtWaits.size(), question + (asked ? 3 : 1));
  if (asked) {
    EXPECT_EQ(
        machine.statusAtWait(question),
        padded(std::string(10, ' ') + "Forms width is 78 but line width is 79...continue? (Y/N)",
               80));
    EXPECT_EQ(machine.statusAtWait(question + 1), machine.statusAtWait(question));
  }
  EXPECT_EQ(machine.tones().size(), asked ? 1u : 0u);
  if (!screen) {
    EXPECT_EQ(readFile("LIST.PRN"), printed(withHeading(records(1)), GetParam().width));
  }
}

INSTANTIATE_TEST_SUITE_P(Listing, ListingWidthQuestion,
                         ::testing::Values(WidthCase{78, "SCRN:"}, WidthCase{78, "LIST.PRN"},
                                           WidthCase{79, "SCRN:"}, WidthCase{79, "LIST.PRN"}));

// A refusal ends the command without a closing message, so each round has two waits, six in all.
// The file holds the start strings once after each round: a new run starts it afresh and does not
// add to it.
TEST_F(ListingTest, DecliningTheWidthListsNothing) {
  setPrinterStrings("S1", "", "\r\n", "\f");
  writeExport(records(3));
  ctx().formsWidth = 40;
  for (platform::Key no : {platform::Key::character('n'), platform::Key::character('N'), kEsc}) {
    machine.type("2").press(no);
    commands::listExportFile(ctx());
    // The start strings went out before the question.
    EXPECT_EQ(readFile("LIST.PRN"), "S1\r\n");
    EXPECT_EQ(machine.keysLeft(), 0u);
  }
  EXPECT_EQ(machine.screensAtWaits.size(), 6u);
  EXPECT_EQ(ctx().files.openCount(), 0u);
}

// The message is the sole wait, which shows that the export file is tried before the target
// question and before the printer file is created.
TEST_F(ListingTest, MissingExportFileIsReportedBeforeAnyQuestion) {
  machine.later("k");
  commands::listExportFile(ctx());
  ASSERT_EQ(machine.screensAtWaits.size(), 1u);
  EXPECT_EQ(machine.statusAtWait(0),
            padded(std::string(22, ' ') + "Unable to Open File MAILMRG.TXT   ...", 80));
  EXPECT_EQ(machine.tones().size(), 1u);
  EXPECT_FALSE(std::filesystem::exists(path("LIST.PRN")));
}

// Opening the export file for output would empty it before it is read, so this destination must be
// refused like one that cannot be opened. The comparison has to see through a difference in case
// and through a port name.
TEST_F(ListingTest, DestinationThatIsTheExportFileIsNotEmptied) {
  // By its own name, and through a port mapped to it.
  for (const char* destination : {"mailmrg.txt", "LPT2:"}) {
    SCOPED_TRACE(destination);
    state_.devices["LPT2:"] = path("MAILMRG.TXT").string();
    setDestination(destination);
    writeExport(records(3));
    const std::string before = readFile("MAILMRG.TXT");
    RecordingMachine keys;
    // A context made in each round takes up the destination just set.
    ui::Context context(keys, state_, {}, path(""));
    ui::initialiseWorkingValues(context);
    // "2" picks the printer, "k" leaves the message, and Esc leaves the target question that
    // returns.
    keys.type("2k").press(kEsc);
    commands::listExportFile(context);
    EXPECT_EQ(readFile("MAILMRG.TXT"), before);
    EXPECT_EQ(keys.tones().size(), 1u);
    ASSERT_EQ(keys.screensAtWaits.size(), 3u);
    EXPECT_EQ(keys.statusAtWait(1), padded(std::string(25, ' ') + "Unable to open file " +
                                               padded(destination, 14) + "...",
                                           80));
    EXPECT_EQ(keys.statusAtWait(2), keys.statusAtWait(0));
  }
}

TEST_F(ListingTest, ExportNameLongerThanItsBufferIsListedWhole) {
  state_.fileNames[state::slot::kExport] = state::FixedText::of("A-LONGER-EXPORT-NAME.TXT");
  writeFile("A-LONGER-EXPORT-NAME.TXT", "only line\r\n");
  // This name is the first 15 characters of the longer one. If the name were cut there, the wrong
  // file would be listed.
  writeFile("A-LONGER-EXPORT", "a different file\r\n");
  machine.type("2");
  machine.later("k");
  commands::listExportFile(ctx());
  EXPECT_EQ(readFile("LIST.PRN"), printed(withHeading({"only line"}), 80));
}

TEST_F(ListingTest, ReadErrorEndsTheListingWithAMessage) {
  // Reading this file fails at its first byte.
  state_.fileNames[state::slot::kExport].store("/proc/self/mem");
  machine.type("2");
  // One key for the read error, one for the closing message.
  machine.later("kk");
  commands::listExportFile(ctx());
  EXPECT_EQ(readFile("LIST.PRN"), printed({kTitle, kDate, ""}, 80));
  ASSERT_EQ(machine.screensAtWaits.size(), 3u);
  EXPECT_EQ(machine.statusAtWait(1),
            padded(std::string(21, ' ') + "Error reading from /proc/self/mem...", 80));
  EXPECT_EQ(machine.statusAtWait(2), padded(kEnd, 80));
}

// As a read error: the lines listed stay, the page is ejected, the
// closing message comes, and the program goes on. A line longer than
// the reader's buffer (a damaged file without line ends) needs memory.
TEST_F(ListingTest, MemoryThatCannotBeHadEndsTheListingAsAReadErrorDoes) {
  writeExport({"first", "second", "third", std::string(3 << 20, 'x'), "after"});
  // The looks after the heading's three lines and the first three.
  machine.allocationFailsAtPoll = 6;
  machine.type("2");
  machine.later("kk");
  commands::listExportFile(ctx());
  // `failing` is set at the sixth look, so this proves that the listing got that far. The fault
  // hits a single allocation; the messages after it can have memory again, yet the listing does
  // not go on to "after".
  ASSERT_TRUE(machine.failing);
  EXPECT_EQ(machine.failing->failures(), 1);
  EXPECT_EQ(readFile("LIST.PRN"), printed(withHeading({"first", "second", "third"}), 80));
  ASSERT_EQ(machine.screensAtWaits.size(), 3u);
  EXPECT_EQ(machine.statusAtWait(1),
            padded(std::string(19, ' ') + "Listing Stopped: Insufficient Memory...", 80));
  EXPECT_EQ(machine.statusAtWait(2), padded(kEnd, 80));
}

}  // namespace
}  // namespace vestrope::support
