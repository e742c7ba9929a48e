/*
 * Tests chooseListDevice, which settles where a listing goes, opens the channel and fills in a
 * Listing with target, device and margin. Answers are queued as keys beforehand; afterwards the
 * tests look at the Listing, the tones and the status line recorded at each wait for a key. The
 * later tests make the opening or the first write fail and follow the way back to the question.
 */
#include "commands/list_device.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "commands/listing_fixture.h"

namespace vestrope::support {
namespace {

using ::testing::ElementsAre;

constexpr const char* kQuestion = "                         ENTER  (1)SCREEN  (2)PRINTER";

TEST_F(ListingTest, QuestionRefusesEveryKeyButOneTwoAndEsc) {
  // Enter, 0, 3, a and F1 are refused with one tone each, which makes five; the 1 is then accepted
  // at the sixth wait.
  machine.press(kEnter).type("03a").pressScan(platform::scan::kF1).type("1");
  commands::Listing listing;
  EXPECT_TRUE(commands::chooseListDevice(ctx(), listing));
  EXPECT_EQ(machine.tones().size(), 5u);
  EXPECT_EQ(listing.listTarget, commands::listTargetScreen);
  EXPECT_EQ(listing.listDevice, "SCRN:");
  EXPECT_TRUE(listing.listChannel->isScreen());
  // The question stayed through the refused keys, then went for the opening.
  EXPECT_EQ(machine.statuses.at(1), kQuestion);
  EXPECT_EQ(machine.statuses.at(2), "");
  EXPECT_EQ(machine.statuses.at(3), std::string(30, ' ') + "Opening file SCRN:");
  for (std::size_t wait = 0; wait < 6; ++wait)
    EXPECT_EQ(machine.statusAtWait(wait), padded(kQuestion, 80));
}

TEST_F(ListingTest, EscAtTheQuestionGivesUpSilently) {
  machine.press(kEsc);
  commands::Listing listing;
  EXPECT_FALSE(commands::chooseListDevice(ctx(), listing));
  EXPECT_EQ(listing.listTarget, commands::listTargetNone);
  EXPECT_TRUE(machine.tones().empty());
  // Esc comes before a device is chosen, so no channel may have been opened.
  EXPECT_EQ(ctx().files.openCount(), 0u);
}

TEST_F(ListingTest, ScreenAsDestinationAsksNothingAndHasNoMargin) {
  // With the screen as destination no key is queued, and none may be waited for. The margin of 5
  // is set to show that it is ignored.
  setDestination("SCRN:");
  setPrinterStrings("S1", "S2", "\r\n", "\f");
  ctx().formsMargin = 5;
  commands::Listing listing;
  EXPECT_TRUE(commands::chooseListDevice(ctx(), listing));
  EXPECT_EQ(machine.screensAtWaits.size(), 0u);
  EXPECT_EQ(listing.listTarget, commands::listTargetScreen);
  EXPECT_EQ(listing.listMargin, 0);
  // No start strings on the screen.
  EXPECT_EQ(ctx().screen.text(1, 1, 6), "      ");
}

TEST_F(ListingTest, FileDestinationIsEmptiedAndGetsTheStartStrings) {
  // Old text longer than the start strings would show up behind them if the file were not emptied.
  writeFile("LIST.PRN", "old contents of the file");
  setPrinterStrings("\x1b@", "\x1bG", "\r\n", "\f");
  ctx().formsMargin = 5;
  machine.type("2");
  commands::Listing listing;
  EXPECT_TRUE(commands::chooseListDevice(ctx(), listing));
  EXPECT_EQ(listing.listTarget, commands::listTargetPrinter);
  EXPECT_EQ(listing.listDevice, "LIST.PRN      ");
  EXPECT_EQ(listing.listMargin, 5);
  // Both start strings are followed by a single line end, and the form feed is not sent at this
  // point. Nothing closes the channel before the read, so the bytes must have reached the file
  // when chooseListDevice returns.
  EXPECT_EQ(readFile("LIST.PRN"), "\x1b@\x1bG\r\n");
}

TEST_F(ListingTest, NegativeMarginListsWithoutOne) {
  ctx().formsMargin = -3;
  machine.type("2");
  commands::Listing listing;
  EXPECT_TRUE(commands::chooseListDevice(ctx(), listing));
  EXPECT_EQ(listing.listMargin, 0);
}

TEST_F(ListingTest, PortThatCannotBeOpenedBringsTheQuestionBack) {
  state_.devices["LPT1:"] = path("no-such-dir/lp0").string();
  setDestination("LPT1:");
  // The 2 fails to open the port, k dismisses the message and 1 answers the repeated question.
  // Waits 0, 1 and 2 are therefore question, message and question.
  machine.type("2k1");
  commands::Listing listing;
  EXPECT_TRUE(commands::chooseListDevice(ctx(), listing));
  EXPECT_EQ(listing.listTarget, commands::listTargetScreen);
  EXPECT_EQ(machine.tones().size(), 1u);
  EXPECT_EQ(machine.statusAtWait(1),
            padded(std::string(25, ' ') + "Unable to open file LPT1:         ...", 80));
  EXPECT_EQ(machine.statusAtWait(2), padded(kQuestion, 80));
  // A port is never created.
  EXPECT_FALSE(std::filesystem::exists(path("no-such-dir")));
}

TEST_F(ListingTest, FailedStartStringsAreRetriedOnAFreshChannel) {
  // Every write to /dev/full fails, as to a printer that is switched off.
  state_.devices["LPT1:"] = "/dev/full";
  setDestination("LPT1:");
  setPrinterStrings("\x1b@", "", "\r\n", "\f");
  // Two rounds of 2 and k each end in a failed write, with messages at waits 1 and 3; Esc then
  // answers the question at wait 4.
  machine.type("2k2k").press(kEsc);
  commands::Listing listing;
  EXPECT_FALSE(commands::chooseListDevice(ctx(), listing));
  EXPECT_EQ(machine.tones().size(), 2u);
  const std::string unable =
      padded(std::string(25, ' ') + "Unable to open file LPT1:         ...", 80);
  EXPECT_EQ(machine.statusAtWait(1), unable);
  EXPECT_EQ(machine.statusAtWait(3), unable);
  EXPECT_EQ(machine.statusAtWait(4), padded(kQuestion, 80));
  // The channel of the first attempt was closed before the second.
  EXPECT_EQ(ctx().files.openCount(), 1u);
}

}  // namespace
}  // namespace vestrope::support
