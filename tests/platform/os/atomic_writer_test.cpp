#include "platform/os/atomic_writer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "support/file_size_limit.h"
#include "support/test_files.h"

namespace vestrope::platform {
namespace {

namespace fs = std::filesystem;
using support::readFile;
using support::TempDir;
using support::writeFile;

TEST(AtomicWriter, ALinkIsFollowedToTheFileItNamesAndStays) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> links;  // name, what it holds
    std::string named;  // the file that gets the new content, in the directory
    bool existed;
  };
  const std::vector<Case> cases = {
      {"relative", {{"link.txt", "real.txt"}}, "real.txt", true},
      {"into a folder", {{"link.txt", "sub/real.txt"}}, "sub/real.txt", true},
      {"a chain",
       {{"link.txt", "middle.txt"}, {"middle.txt", "sub/real.txt"}},
       "sub/real.txt",
       true},
      {"dangling", {{"link.txt", "sub/new.txt"}}, "sub/new.txt", false},
  };
  for (const Case& c : cases) {
    TempDir dir;
    fs::create_directory(dir / "sub");
    if (c.existed) {
      ASSERT_TRUE(writeFile(dir / c.named, "old"));
    }
    for (const auto& [name, points] : c.links) fs::create_symlink(points, dir / name);
    // An absolute name of the link: the temporary file goes beside the
    // file, not beside the link.
    ASSERT_TRUE(replaceFile(dir / "link.txt", "new")) << c.what;
    for (const auto& link : c.links) EXPECT_TRUE(fs::is_symlink(dir / link.first)) << c.what;
    EXPECT_EQ(readFile(dir / c.named), "new") << c.what;
    EXPECT_EQ(readFile(dir / "link.txt"), "new") << c.what;
    // Nothing else is left, beside the links or beside the file.
    const bool inSub = c.named.starts_with("sub/");
    EXPECT_EQ(dir.entries().size(), c.links.size() + (inSub ? 1 : 2)) << c.what;
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "sub"), fs::directory_iterator()),
              inSub ? 1 : 0)
        << c.what;
  }
  TempDir dir;
  fs::create_symlink("loop", dir / "loop");
  Status looped = replaceFile(dir / "loop", "new");
  ASSERT_FALSE(looped);
  EXPECT_EQ(looped.fault().err, ELOOP);
}

// The temporary name is longer than the file's: a name near the limit
// must still leave room for it.
TEST(AtomicWriter, ANameAsLongAsTheSystemAllowsCanBeReplaced) {
  for (std::size_t length : {243u, 244u, 255u}) {
    TempDir dir;
    const fs::path path = dir / std::string(length, 'n');
    ASSERT_TRUE(writeFile(path, "old")) << length;
    Status written = replaceFile(path, "new");
    ASSERT_TRUE(written) << length << ": " << written.fault().reason;
    EXPECT_EQ(readFile(path), "new");
    EXPECT_EQ(dir.entries().size(), 1u);
  }
  // Cut short, the name keeps whole UTF-8 characters: "é" is two bytes.
  TempDir dir;
  std::string name;
  while (name.size() < 254) name += "\xc3\xa9";
  Result<AtomicWriter> out = AtomicWriter::create(dir / name);
  ASSERT_TRUE(out) << out.fault().reason;
  const std::string temporary = out->temporary().filename().string();
  EXPECT_LE(temporary.size(), 255u);
  EXPECT_EQ(temporary.substr(0, 3), ".\xc3\xa9");
  EXPECT_NE(temporary.find("\xc3\xa9.tmp-"), std::string::npos) << temporary;
}

// Refused exactly when a shell's ">" would be: for root, a file of mode
// 0444 is writable, and is replaced.
TEST(AtomicWriter, AFileTheUserMayNotWriteIsRefusedAsARedirectionWouldRefuseIt) {
  TempDir dir;
  const fs::path path = dir / "locked.txt";
  ASSERT_TRUE(writeFile(path, "old"));
  ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
  const int fd = ::open(path.c_str(), O_WRONLY);
  const bool redirectionWrites = fd >= 0;
  if (fd >= 0) ::close(fd);

  Status written = replaceFile(path, "new");
  EXPECT_EQ(static_cast<bool>(written), redirectionWrites);
  EXPECT_EQ(readFile(path), redirectionWrites ? "new" : "old");
  if (!redirectionWrites) {
    EXPECT_EQ(written.fault().err, EACCES);
  }
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"locked.txt"});
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0444u);
}

TEST(AtomicWriter, UntilTheCommitTheOldFileStaysAndAnAbandonLeavesNothing) {
  TempDir dir;
  const fs::path path = dir / "out.txt";
  ASSERT_TRUE(writeFile(path, "old"));
  {
    Result<AtomicWriter> out = AtomicWriter::create(path);
    ASSERT_TRUE(out);
    EXPECT_EQ(out->temporary().parent_path(), dir.path());
    ASSERT_TRUE(out->write("first, "));
    ASSERT_TRUE(out->write("second"));
    EXPECT_EQ(readFile(path), "old");
    EXPECT_EQ(readFile(out->temporary()), "first, second");
    ASSERT_TRUE(out->commit());
  }
  EXPECT_EQ(readFile(path), "first, second");

  for (int way = 0; way < 3; ++way) {
    {
      Result<AtomicWriter> out = AtomicWriter::create(path);
      ASSERT_TRUE(out);
      ASSERT_TRUE(out->write("lost"));
      EXPECT_EQ(dir.entries().size(), 2u);
      // As the handler of an ending signal does.
      if (way == 0) removeTemporaryFile();
      if (way == 1) out->abandon();
      // way 2: given up unwritten by the destructor.
    }
    EXPECT_EQ(readFile(path), "first, second") << way;
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"out.txt"}) << way;
  }
}

TEST(AtomicWriter, AFailedWriteLeavesTheOldFileAndNoTemporaryOne) {
  TempDir dir;
  const fs::path path = dir / "out.txt";
  ASSERT_TRUE(writeFile(path, "old"));
  support::FileSizeLimit limit(4);
  Result<AtomicWriter> out = AtomicWriter::create(path);
  ASSERT_TRUE(out);
  EXPECT_FALSE(out->write("longer than four bytes"));
  EXPECT_EQ(out->lastErrno(), EFBIG);
  EXPECT_FALSE(out->write("more"));
  Status committed = out->commit();
  ASSERT_FALSE(committed);
  EXPECT_EQ(committed.fault().err, EFBIG);
  limit.lift();
  EXPECT_EQ(readFile(path), "old");
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"out.txt"});
}

}  // namespace
}  // namespace vestrope::platform
