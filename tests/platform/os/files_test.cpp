#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "platform/os/file_table.h"
#include "platform/os/signals.h"
#include "support/file_size_limit.h"
#include "support/test_files.h"

namespace vestrope::platform {
namespace {

namespace fs = std::filesystem;

class FilesTest : public ::testing::Test {
 protected:
  void put(const std::string& name, const std::string& bytes) {
    std::ofstream(dir / name, std::ios::binary) << bytes;
  }
  std::string get(const std::string& name) {
    std::ifstream in(dir / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }

  // Whether `got` is record `r` of a file of `bytes` in records of
  // `length`: its bytes, and zero bytes where the file has none.
  static ::testing::AssertionResult isRecord(std::span<const std::uint8_t> got,
                                             const std::string& bytes, std::int64_t r,
                                             std::size_t length) {
    if (got.size() != length)
      return ::testing::AssertionFailure() << "record " << r << " is " << got.size() << " bytes";
    for (std::size_t i = 0; i < length; ++i) {
      const std::size_t at = static_cast<std::size_t>(r - 1) * length + i;
      const std::uint8_t want = at < bytes.size() ? static_cast<std::uint8_t>(bytes[at]) : 0;
      if (got[i] != want)
        return ::testing::AssertionFailure()
               << "record " << r << " byte " << i << ": " << int{got[i]} << " for " << int{want};
    }
    return ::testing::AssertionSuccess();
  }

  support::TempDir tmp;
  fs::path dir = tmp.path();
  Screen screen;
};

TEST_F(FilesTest, NamesLoseTrailingBlanksAndAreFoundWhateverTheirCase) {
  put("name.dat", "N");
  FileTable files(screen, {}, dir);
  EXPECT_EQ(files.resolve("NAME.DAT      "), dir / "name.dat");
  EXPECT_EQ(errorOf(files.probe("NAME.DAT      ")), FileError::none);
  EXPECT_EQ(files.resolve("NEW.TXT  "), dir / "NEW.TXT");
}

TEST_F(FilesTest, OpeningAMissingFileNeverCreatesIt) {
  FileTable files(screen, {}, dir);
  EXPECT_EQ(errorOf(files.probe("NAME.DAT")), FileError::missing);
  EXPECT_EQ(errorOf(files.openRecords("NAME.DAT", 100)), FileError::missing);
  EXPECT_FALSE(files.openText("NAME.DAT"));
  EXPECT_EQ(errorOf(files.probe("   ")), FileError::missing);
  EXPECT_TRUE(fs::is_empty(dir));
}

TEST_F(FilesTest, RecordsPastTheEndReadAsZeroBytes) {
  put("f.dat", std::string("abcdefg"));
  FileTable files(screen, {}, dir);
  auto f = files.openRecords("F.DAT", 3);
  ASSERT_TRUE(f);
  std::vector<std::uint8_t> out;
  ASSERT_TRUE(f->read(2, out));
  EXPECT_EQ(std::string(out.begin(), out.end()), "def");
  ASSERT_TRUE(f->read(3, out));  // cut short by the end
  EXPECT_EQ(out, (std::vector<std::uint8_t>{'g', 0, 0}));
  ASSERT_TRUE(f->read(4000, out));
  EXPECT_EQ(out, (std::vector<std::uint8_t>{0, 0, 0}));
  EXPECT_EQ(f->recordsPresent(), 3);
  EXPECT_FALSE(f->read(0, out));
  f->setRecordLength(2);
  ASSERT_TRUE(f->read(2, out));
  EXPECT_EQ(std::string(out.begin(), out.end()), "cd");
}

TEST_F(FilesTest, RecordsAnywhereInTheFileReadAsItsBytes) {
  std::string bytes(200000, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i % 251);
  put("big.dat", bytes);
  FileTable files(screen, {}, dir);
  auto f = files.openRecords("big.dat", 152);
  ASSERT_TRUE(f);
  std::vector<std::uint8_t> out;
  for (std::int64_t r : {1, 431, 432, 862, 1000, 1316}) {
    ASSERT_TRUE(f->read(r, out));
    ASSERT_TRUE(isRecord(out, bytes, r, 152));
  }
}

// The largest file the database holds (32,768 records of 152 bytes)
// reads whole, every record its bytes; a (damaged) longer one is taken
// as if it ended at that bound: its records beyond read as records past
// the end, all zeros, and a record of another length across the bound as
// one cut short by the end.
TEST_F(FilesTest, AFileReadsWholeUpToTheBoundAndAsEndedThere) {
  constexpr int kLength = 152;
  constexpr std::int64_t kMostRecords = 32768;
  ASSERT_EQ(kRecordBytesHeld, kMostRecords * kLength);
  const auto size = static_cast<std::size_t>(kRecordBytesHeld + 3 * kLength + 100);
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i)
    bytes[i] = static_cast<char>((i * 13 + i / 4093) % 255 + 1);
  const std::string held = bytes.substr(0, static_cast<std::size_t>(kRecordBytesHeld));
  put("huge.dat", bytes);
  FileTable files(screen, {}, dir);
  auto f = files.openRecords("huge.dat", kLength);
  ASSERT_TRUE(f);
  EXPECT_EQ(f->recordsPresent(), kMostRecords);
  std::vector<std::uint8_t> out;
  for (std::int64_t r = 1; r <= kMostRecords + 5; ++r) {
    std::span<const std::uint8_t> viewed;
    ASSERT_TRUE(f->view(r, viewed));
    ASSERT_TRUE(isRecord(viewed, held, r, kLength));
  }
  ASSERT_TRUE(f->read(kMostRecords + 1, out));
  EXPECT_EQ(out, std::vector<std::uint8_t>(kLength, 0));

  f->setRecordLength(100);
  const std::int64_t across = kRecordBytesHeld / 100 + 1;
  EXPECT_EQ(f->recordsPresent(), across);
  for (std::int64_t r : {std::int64_t{1}, across - 1, across, across + 1}) {
    ASSERT_TRUE(f->read(r, out));
    ASSERT_TRUE(isRecord(out, held, r, 100));
  }
}

// The bytes are taken at the open: a view is the record's bytes without a
// copy, stable while the file stays open, and a file cut short or emptied
// behind the program's back reads as it was when it was opened.
TEST_F(FilesTest, RecordViewsAreTheBytesReadAtTheOpen) {
  put("v.dat", "abcdefg");
  FileTable files(screen, {}, dir);
  auto f = files.openRecords("v.dat", 3);
  ASSERT_TRUE(f);
  std::span<const std::uint8_t> two;
  std::span<const std::uint8_t> three;
  std::span<const std::uint8_t> past;
  ASSERT_TRUE(f->view(2, two));
  ASSERT_TRUE(f->view(3, three));
  ASSERT_TRUE(f->view(9, past));
  fs::resize_file(dir / "v.dat", 0);
  std::span<const std::uint8_t> again;
  ASSERT_TRUE(f->view(2, again));
  EXPECT_EQ(again.data(), two.data());
  EXPECT_EQ(std::string(two.begin(), two.end()), "def");
  EXPECT_EQ(std::vector<std::uint8_t>(three.begin(), three.end()),
            (std::vector<std::uint8_t>{'g', 0, 0}));
  EXPECT_EQ(std::vector<std::uint8_t>(past.begin(), past.end()),
            (std::vector<std::uint8_t>{0, 0, 0}));
  EXPECT_FALSE(f->view(0, again));
  EXPECT_TRUE(again.empty());
  // Another record length shapes the records anew over the same bytes.
  f->setRecordLength(4);
  ASSERT_TRUE(f->view(2, two));
  EXPECT_EQ(std::vector<std::uint8_t>(two.begin(), two.end()),
            (std::vector<std::uint8_t>{'e', 'f', 'g', 0}));
  EXPECT_EQ(f->recordsPresent(), 2);

  put("empty.dat", "");
  auto e = files.openRecords("empty.dat", 3);
  ASSERT_TRUE(e);
  ASSERT_TRUE(e->view(1, past));
  EXPECT_EQ(std::vector<std::uint8_t>(past.begin(), past.end()),
            (std::vector<std::uint8_t>{0, 0, 0}));
  EXPECT_EQ(e->recordsPresent(), 0);
}

TEST_F(FilesTest, TextLinesEndAtCrLfLfOrCr) {
  put("t.txt", "one\r\ntwo\nthree\rfour");
  FileTable files(screen, {}, dir);
  auto r = files.openText("t.txt");
  ASSERT_TRUE(r);
  std::string line;
  std::vector<std::string> lines;
  while (!r->atEnd() && r->readLine(line)) lines.push_back(line);
  EXPECT_EQ(lines, (std::vector<std::string>{"one", "two", "three", "four"}));
  EXPECT_FALSE(r->failed());
}

// Lines that meet the end of a piece the reader reads: one that runs on
// into the next piece, a CR LF split between two pieces, a CR or LF that
// ends a piece; each comes whole, once, as a copy or as a view.
TEST_F(FilesTest, TextLinesAcrossTheReadersPiecesComeWhole) {
  const std::size_t edge = kTextReadPiece;
  struct Case {
    std::size_t at;  // where the line end starts
    std::string end;
  };
  const Case cases[] = {{edge - 1, "\r\n"}, {edge - 2, "\r\n"}, {edge, "\r\n"},
                        {edge - 1, "\n"},   {edge - 1, "\r"},   {edge + 10, "\n"}};
  for (const Case& c : cases) {
    std::string bytes = std::string(10, 'a') + "\r\n";
    const std::string longLine(c.at - bytes.size(), 'b');
    // The line after is a piece long, so that the read that brings it
    // takes the whole buffer the line before lay in.
    const std::string next(edge, 'c');
    bytes += longLine + c.end + next;
    put("edge.txt", bytes);
    for (bool viewed : {false, true}) {
      FileTable files(screen, {}, dir);
      auto r = files.openText("edge.txt");
      ASSERT_TRUE(r);
      std::vector<std::string> lines;
      while (!r->atEnd()) {
        if (viewed) {
          std::string_view line;
          if (!r->readLine(line)) break;
          lines.emplace_back(line);
        } else {
          std::string line;
          if (!r->readLine(line)) break;
          lines.push_back(line);
        }
      }
      EXPECT_EQ(lines, (std::vector<std::string>{std::string(10, 'a'), longLine, next}))
          << "line end at " << c.at << (viewed ? ", viewed" : ", copied");
      EXPECT_FALSE(r->failed());
    }
  }
}

TEST_F(FilesTest, AFileOpenHereCannotBeEmptiedDeletedOrRecreated) {
  put("NAME.DAT", "Nkeep");
  FileTable files(screen, {}, dir);
  ASSERT_TRUE(files.openRecords("NAME.DAT", 100));
  EXPECT_EQ(errorOf(files.createText("name.dat")), FileError::busy);
  EXPECT_EQ(errorOf(files.remove("NAME.DAT")), FileError::busy);
  EXPECT_EQ(errorOf(files.openChannel("name.dat")), FileError::busy);
  EXPECT_EQ(get("NAME.DAT"), "Nkeep");
  files.closeAll();
  EXPECT_EQ(files.openCount(), 0u);
  EXPECT_EQ(errorOf(files.remove("NAME.DAT")), FileError::none);
  EXPECT_EQ(errorOf(files.remove("NAME.DAT")), FileError::missing);
}

// A file removed is gone at once: a new file of that name starts empty,
// twice over; a link to a file is removed, not the file it names; a
// directory is refused and stays.
TEST_F(FilesTest, AFileRemovedIsGoneAtOnceALinkIsRemovedAloneAndADirectoryStays) {
  const std::string large((std::size_t{2} << 20) + 3, 'x');
  FileTable files(screen, {}, dir);
  for (int round = 0; round < 2; ++round) {
    put("OUT.TXT", large);
    EXPECT_EQ(errorOf(files.remove("OUT.TXT")), FileError::none);
    EXPECT_FALSE(fs::exists(dir / "OUT.TXT"));
    auto w = files.createText("OUT.TXT");
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->write("new\r\n"));
    EXPECT_TRUE(w->close());
    files.close(&*w);
    EXPECT_EQ(get("OUT.TXT"), "new\r\n");
  }
  put("TARGET.TXT", large);
  fs::create_symlink(dir / "TARGET.TXT", dir / "LINK.TXT");
  EXPECT_EQ(errorOf(files.remove("LINK.TXT")), FileError::none);
  EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "LINK.TXT")));
  EXPECT_EQ(fs::file_size(dir / "TARGET.TXT"), large.size());
  fs::create_directory(dir / "FOLDER");
  auto removed = files.remove("FOLDER");
  ASSERT_EQ(errorOf(removed), FileError::failed);
  EXPECT_EQ(removed.fault().err, EISDIR);
  EXPECT_TRUE(fs::is_directory(dir / "FOLDER"));
}

// A regular file written in pieces: every byte arrives in its order;
// when the disk fills part way, the write that sends the piece fails,
// nothing is written after the failure, what reached the file is what
// bytesWritten() counts, and the file can be cut back.
TEST_F(FilesTest, AFileWrittenInPiecesArrivesWholeOrStopsAtItsFirstFailure) {
  std::string text;
  for (int i = 0; text.size() < 3 * kWritePiece + 1234; ++i)
    text +=
        "line " + std::to_string(i) + std::string(static_cast<std::size_t>(i % 97), '.') + "\r\n";
  for (std::size_t limit : {std::size_t{0}, kWritePiece / 2 + 100, 2 * kWritePiece + 5}) {
    FileTable files(screen, {}, dir);
    auto w = files.createText("AHEAD.TXT");
    ASSERT_TRUE(w);
    bool wrote = true;
    bool finished = false;
    {
      std::optional<support::FileSizeLimit> full;
      if (limit > 0) full.emplace(limit);
      std::size_t at = 0;
      while (wrote && at < text.size()) {
        const std::size_t end = text.find("\r\n", at) + 2;
        wrote = w->write(std::string_view(text).substr(at, end - at));
        at = end;
      }
      finished = wrote && w->close();
    }
    const std::string written = get("AHEAD.TXT");
    if (limit == 0) {
      EXPECT_TRUE(finished);
      EXPECT_TRUE(written == text);
      EXPECT_EQ(w->bytesWritten(), text.size());
    } else {
      EXPECT_FALSE(finished) << limit;
      EXPECT_TRUE(w->failed()) << limit;
      EXPECT_EQ(w->lastErrno(), EFBIG) << limit;
      EXPECT_EQ(written.size(), limit);
      EXPECT_TRUE(written == text.substr(0, limit)) << limit;
      EXPECT_EQ(w->bytesWritten(), limit);
      EXPECT_FALSE(w->write("more\r\n"));
      EXPECT_FALSE(w->flush());
      EXPECT_EQ(get("AHEAD.TXT").size(), limit);
      EXPECT_TRUE(w->cutTo(10));
      EXPECT_EQ(get("AHEAD.TXT"), text.substr(0, 10));
    }
  }
}

TEST_F(FilesTest, WriterReportsAFullDisk) {
  FileTable files(screen, {}, dir);
  auto w = files.createText("/dev/full");
  ASSERT_TRUE(w);
  EXPECT_TRUE(w->write("line\r\n"));
  EXPECT_FALSE(w->flush());
  EXPECT_EQ(w->lastErrno(), ENOSPC);
  EXPECT_FALSE(w->write("more"));
}

TEST_F(FilesTest, ChannelsGoToTheScreenPortsOrFiles) {
  put("printer.out", "old contents");
  FileTable files(
      screen,
      {{"LPT1:", (dir / "printer.out").string()}, {"LPT2:", (dir / "absent" / "lp1").string()}},
      dir);
  auto lpt = files.openChannel("LPT1:");
  ASSERT_TRUE(lpt);
  EXPECT_TRUE(lpt->send("\x1b@hello\r\n"));
  // Paper piles up on a printer: a port mapped to a file is appended to.
  EXPECT_EQ(get("printer.out"), "old contents\x1b@hello\r\n");

  EXPECT_EQ(errorOf(files.openChannel("LPT2:")), FileError::missing);
  EXPECT_FALSE(fs::exists(dir / "absent"));

  auto file = files.openChannel("LIST.TXT ");
  ASSERT_TRUE(file);
  EXPECT_TRUE(file->send("x"));
  EXPECT_EQ(get("LIST.TXT"), "x");

  auto scrn = files.openChannel("SCRN:");
  ASSERT_TRUE(scrn);
  screen.moveCursor(24, 1);
  EXPECT_TRUE(scrn->send(std::string("a\x01\x1b") + "\r" + "b"));
  EXPECT_EQ(screen.text(23, 1, 3), "a\x01\x1b");
  EXPECT_EQ(screen.characterAt(24, 1), 'b');
}

TEST_F(FilesTest, AFailingDeviceIsSeenAtTheSend) {
  FileTable files(screen, {{"LPT1:", "/dev/full"}}, dir);
  auto lpt = files.openChannel("LPT1:");
  ASSERT_TRUE(lpt);
  EXPECT_FALSE(lpt->send("line"));
  EXPECT_EQ(lpt->lastErrno(), ENOSPC);
}

// A channel to a file gathers its sends into writes of kGatherBytes; one
// that fails part-way keeps what the file did not take, and the next send
// (even an empty one) writes exactly that out first. A device gathers
// nothing.
TEST_F(FilesTest, AGatheringChannelRetriesExactlyWhatTheFileDidNotTake) {
  FileTable files(screen, {}, dir);
  auto device = files.openChannel("/dev/null");
  ASSERT_TRUE(device);
  EXPECT_FALSE(device->gather());
  auto file = files.openChannel("GATHER.TXT");
  ASSERT_TRUE(file);
  ASSERT_TRUE(file->gather());

  std::string expected;
  auto line = [](int n) { return "line " + std::to_string(n) + std::string(70, '.') + "\r\n"; };
  const std::size_t limit = platform::kGatherBytes / 2 + 3;
  int n = 0;
  {
    support::FileSizeLimit full(limit);
    // Nothing reaches the file until a piece is gathered.
    for (; expected.size() + 80 < platform::kGatherBytes / 4; ++n) {
      expected += line(n);
      ASSERT_TRUE(file->send(line(n)));
    }
    EXPECT_EQ(get("GATHER.TXT"), "");
    bool failed = false;
    for (; !failed; ++n) {
      expected += line(n);
      failed = !file->send(line(n));
      ASSERT_EQ(file->lastSent(), line(n).size());
    }
    EXPECT_EQ(file->lastErrno(), EFBIG);
    EXPECT_EQ(get("GATHER.TXT"), expected.substr(0, limit));
    EXPECT_FALSE(file->send(""));
    EXPECT_EQ(get("GATHER.TXT").size(), limit);
    full.lift();
    EXPECT_TRUE(file->send(""));
  }
  EXPECT_EQ(get("GATHER.TXT"), expected);
  expected += "tail\r\n";
  EXPECT_TRUE(file->send("tail\r\n"));
  EXPECT_TRUE(file->finish());
  EXPECT_EQ(get("GATHER.TXT"), expected);
}

TEST_F(FilesTest, AFifoIsNeverWaitedOnAndIsNoFileToReadOrExportInto) {
  ASSERT_EQ(::mkfifo((dir / "NAME.DAT").c_str(), 0600), 0);
  FileTable files(screen, {{"COM1:", (dir / "NAME.DAT").string()}}, dir);
  EXPECT_EQ(errorOf(files.probe("NAME.DAT")), FileError::notFile);
  EXPECT_EQ(errorOf(files.openRecords("name.dat", 100)), FileError::notFile);
  EXPECT_EQ(errorOf(files.openText("NAME.DAT")), FileError::notFile);
  // No reader: the open fails at once, as a port or as a file.
  EXPECT_EQ(errorOf(files.openChannel("COM1:")), FileError::failed);
  EXPECT_EQ(errorOf(files.createText("NAME.DAT")), FileError::failed);
  // With a reader, the export still refuses it.
  int reader = ::open((dir / "NAME.DAT").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  EXPECT_EQ(errorOf(files.createText("NAME.DAT")), FileError::notFile);
  EXPECT_EQ(files.openCount(), 0u);
  ::close(reader);
  EXPECT_TRUE(fs::is_fifo(dir / "NAME.DAT"));
}

TEST_F(FilesTest, PortsAreNeitherReadNorDeletedAndTheExportGoesToThem) {
  put("lpt1.out", "earlier page\r\n");
  fs::create_directories(dir / "suite");
  // A relative device path is taken in the table's directory.
  FileTable files(screen, {{"LPT1:", "../lpt1.out"}}, dir / "suite");
  EXPECT_EQ(files.outputPath("lpt1:  "), dir / "suite" / "../lpt1.out");
  EXPECT_EQ(errorOf(files.probe("LPT1:")), FileError::notFile);
  EXPECT_EQ(errorOf(files.remove("LPT1:")), FileError::notFile);
  auto out = files.createText("LPT1:  ");
  ASSERT_TRUE(out);
  EXPECT_TRUE(out->write("1,\"Mr.\"\r\n"));
  EXPECT_TRUE(out->close());
  EXPECT_EQ(get("lpt1.out"), "earlier page\r\n1,\"Mr.\"\r\n");
  EXPECT_FALSE(fs::exists(dir / "LPT1:"));
  EXPECT_FALSE(fs::exists(dir / "suite" / "LPT1:"));
}

TEST_F(FilesTest, AWriterCutBackKeepsWhatWasThereBeforeIt) {
  put("lpt1.out", "before");
  FileTable files(screen, {{"LPT1:", (dir / "lpt1.out").string()}}, dir);
  auto out = files.createText("LPT1:");
  ASSERT_TRUE(out);
  ASSERT_TRUE(out->write("line\r\nfrag"));
  ASSERT_TRUE(out->flush());
  EXPECT_EQ(out->bytesWritten(), 10u);
  EXPECT_TRUE(out->cutTo(6));
  EXPECT_EQ(get("lpt1.out"), "beforeline\r\n");
}

// A FIFO standing in for a printer whose reader never reads.
class StuckPrinter : public FilesTest {
 protected:
  void SetUp() override {
    FilesTest::SetUp();
    fifo = dir / "printer";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
  }
  void TearDown() override {
    ::close(reader);
    ::unsetenv(kDeviceTimeoutVariable);
    clearHangUp();
    FilesTest::TearDown();
  }
  // More than any pipe holds.
  const std::string page = std::string(4 << 20, 'x');
  fs::path fifo;
  int reader = -1;
};

TEST_F(StuckPrinter, AWriteThatMakesNoProgressFailsAfterTheDeviceTimeout) {
  ::setenv(kDeviceTimeoutVariable, "50", 1);
  FileTable files(screen, {{"LPT1:", fifo.string()}}, dir);
  int shown = 0;
  files.setWaitHook([&shown] { ++shown; });
  auto lpt = files.openChannel("LPT1:");
  ASSERT_TRUE(lpt);
  EXPECT_FALSE(lpt->send(page));
  EXPECT_EQ(lpt->lastErrno(), ETIMEDOUT);
  EXPECT_GT(lpt->lastSent(), 0u);
  EXPECT_LT(lpt->lastSent(), page.size());
  EXPECT_EQ(shown, 1);
  files.close(&*lpt);

  auto out = files.createText("LPT1:");
  ASSERT_TRUE(out);
  EXPECT_TRUE(out->write("x"));
  EXPECT_FALSE(out->close());
  EXPECT_EQ(out->lastErrno(), ETIMEDOUT);
  EXPECT_FALSE(out->cutTo(0));  // a device keeps what it was sent
}

TEST_F(StuckPrinter, AHangUpEndsTheWaitAtOnce) {
  // The full timeout: only the hang-up can end this wait in time.
  FileTable files(screen, {{"LPT1:", fifo.string()}}, dir);
  files.setWaitHook([] { noteHangUp(); });
  auto lpt = files.openChannel("LPT1:");
  ASSERT_TRUE(lpt);
  EXPECT_FALSE(lpt->send(page));
  EXPECT_EQ(lpt->lastErrno(), EINTR);
}

}  // namespace
}  // namespace vestrope::platform
