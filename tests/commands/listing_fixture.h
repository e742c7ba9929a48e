#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "commands/list_device.h"
#include "commands/listing_report.h"
#include "platform/fake/fake_machine.h"
#include "support/failing_allocations.h"
#include "support/file_size_limit.h"
#include "support/sample_state.h"
#include "support/test_files.h"
#include "ui/context.h"

namespace vestrope::support {

// The in-memory machine, which also keeps every text the status line
// showed, in order, and the whole screen at every wait for a key.
class RecordingMachine : public platform::FakeMachine, public platform::ScreenObserver {
 public:
  RecordingMachine() { screen().setObserver(this); }
  ~RecordingMachine() override { screen().setObserver(nullptr); }

  // Row 25, blanks at the end dropped; one entry per change.
  std::vector<std::string> statuses;
  // Rows 1 to 25 (80 columns each) at each wait for a key.
  std::vector<std::vector<std::string>> screensAtWaits;
  // Run at each wait for a key, with the number of the wait (from 0).
  std::function<void(std::size_t)> onWait;
  // At this look for a key between lines (from 1), the next allocation
  // fails once.
  int allocationFailsAtPoll = 0;
  std::optional<support::FailingAllocations> failing;

  void screenChanged() override {
    std::string status = screen().text(25, 1, 80);
    status.erase(status.find_last_not_of(' ') + 1);
    if (statuses.empty() || statuses.back() != status) statuses.push_back(status);
  }

  // Keys that only a wait finds: the listing's look for a key between
  // lines passes them by.
  RecordingMachine& later(std::string_view text) {
    for (char c : text) later(platform::Key::character(static_cast<std::uint8_t>(c)));
    return *this;
  }
  RecordingMachine& later(platform::Key key) {
    pressAfterPolls(1 << 30, key);
    return *this;
  }

  std::string statusAtWait(std::size_t wait) const { return screensAtWaits.at(wait).at(24); }

 protected:
  std::optional<platform::Key> readKey(bool wait) override {
    if (!wait && allocationFailsAtPoll > 0 && --allocationFailsAtPoll == 0)
      failing.emplace(0, support::FailingAllocations::Mode::once);
    if (wait) {
      std::vector<std::string> rows;
      for (int row = 1; row <= 25; ++row) rows.push_back(screen().text(row, 1, 80));
      screensAtWaits.push_back(std::move(rows));
      if (onWait) onWait(screensAtWaits.size() - 1);
    }
    return FakeMachine::readKey(wait);
  }
};

inline std::string padded(std::string text, std::size_t width) {
  text.resize(width, ' ');
  return text;
}

// A listing run against a state of the suite in a directory of its own.
class ListingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = tempDir_.path();
    state_ = support::sampleSuiteState();
    // Room for a file name as destination; no start strings unless a test sets them.
    state_.fileNames[state::slot::kPrinterDestination] = state::FixedText(14);
    state_.fileNames[state::slot::kPrinterDestination].store("LIST.PRN");
    state_.printerParams[1] = "";
  }
  void TearDown() override { ctx_.reset(); }

  void setDestination(std::string_view name) {
    state_.fileNames[state::slot::kPrinterDestination].store(name);
  }
  void setPrinterStrings(std::string start1, std::string start2, std::string endOfLine,
                         std::string newPage) {
    state_.printerParams[1] = std::move(start1);
    state_.printerParams[2] = std::move(start2);
    state_.printerParams[3] = std::move(endOfLine);
    state_.printerParams[4] = std::move(newPage);
  }

  // The context is made at first use, so a test can change the state
  // (its devices included) before.
  ui::Context& ctx() {
    if (!ctx_) {
      ctx_ = std::make_unique<ui::Context>(machine, state_, std::filesystem::path(), dir_);
      ui::initialiseWorkingValues(*ctx_);
    }
    return *ctx_;
  }

  void writeFile(const std::string& name, const std::string& bytes) {
    ASSERT_TRUE(support::writeFile(dir_ / name, bytes));
  }
  void writeExport(const std::vector<std::string>& lines) {
    std::string bytes;
    for (const std::string& line : lines) bytes += line + "\r\n";
    writeFile("MAILMRG.TXT", bytes);
  }
  std::string readFile(const std::string& name) { return support::readFile(dir_ / name); }
  std::filesystem::path path(const std::string& name) const { return dir_ / name; }

  // What a printer with the state's strings receives for these printed
  // texts, each cut or padded to `width`, `perPage` lines a page (59 for
  // forms length 66).
  std::string printed(const std::vector<std::string>& texts, std::size_t width,
                      int perPage = 59) const {
    const auto& p = state_.printerParams;
    std::string bytes = p[1] + p[2] + p[3];
    int onPage = 0;
    for (const std::string& text : texts) {
      if (++onPage == perPage + 1) {
        bytes += p[4] + p[3];
        onPage = 1;
      }
      bytes += padded(text.substr(0, width), width) + p[3];
    }
    return bytes + p[4];
  }

  RecordingMachine machine;
  state::SuiteState state_;

 private:
  support::TempDir tempDir_;
  std::filesystem::path dir_;
  std::unique_ptr<ui::Context> ctx_;
};

inline const platform::Key kEsc = platform::Key::character(platform::keys::kEsc);
inline const platform::Key kEnter = platform::Key::character(platform::keys::kEnter);

}  // namespace vestrope::support
