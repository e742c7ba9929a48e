/*
 * Checks where a program of the suite is looked for and which file wins when several directories
 * hold the name. The fixture lays out a small tree, programDirectories turns the own directory, a
 * PATH string and the last-resort directory into an ordered list, and findProgram returns the
 * first match in it or nullopt.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/terminal/program_start.h"
#include "support/test_files.h"

namespace vestrope::platform {
namespace {

class ProgramLookup : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* d : {"own", "first", "second", "libexec"})
      std::filesystem::create_directories(root_ / d);
  }

  std::filesystem::path make(const char* directory, const char* name, bool executable) {
    std::filesystem::path path = root_ / directory / name;
    // The temporary stream closes at the end of this statement, so the file exists when its mode
    // is set.
    std::ofstream(path) << "#!/bin/sh\n";
    ::chmod(path.c_str(), executable ? 0755 : 0644);
    return path;
  }
  std::string searchPath() const {
    // The double colon puts an empty entry in the middle, so lookups that reach second have passed
    // over it.
    return (root_ / "first").string() + "::" + (root_ / "second").string();
  }
  // Where the running program looks: its own directory, the PATH, then
  // the stand-ins' directory.
  std::vector<std::filesystem::path> lookup(const std::string& path) const {
    return programDirectories(root_ / "own", path, root_ / "libexec");
  }

  support::TempDir dir_;
  // Initialised from dir_, so it must stay declared after it.
  std::filesystem::path root_ = dir_.path();
};

TEST_F(ProgramLookup, TheOwnDirectoryComesBeforeThePath) {
  make("first", "ORBELIN", true);
  std::filesystem::path own = make("own", "ORBELIN", true);
  EXPECT_EQ(findProgram("ORBELIN", lookup(searchPath())), own);
}

TEST_F(ProgramLookup, TheStandInsDirectoryComesLast) {
  std::filesystem::path standIn = make("libexec", "quessal", true);
  EXPECT_EQ(findProgram("quessal", lookup(searchPath())), standIn);
  std::filesystem::path onPath = make("second", "quessal", true);
  EXPECT_EQ(findProgram("quessal", lookup(searchPath())), onPath);
}

TEST_F(ProgramLookup, ThePathIsSearchedInOrderForAnExecutableFile) {
  // The candidates ahead of second must all be passed over: two files without execute permission,
  // a directory named ORBELIN, and a name that differs only in case.
  make("own", "quessal", false);
  make("first", "quessal", false);
  std::filesystem::create_directories(root_ / "first" / "ORBELIN");
  make("first", "QUESSAL", true);
  std::filesystem::path second = make("second", "quessal", true);
  EXPECT_EQ(findProgram("quessal", lookup(searchPath())), second);
  make("second", "ORBELIN", true);
  EXPECT_EQ(findProgram("ORBELIN", lookup(searchPath())), root_ / "second" / "ORBELIN");
}

TEST_F(ProgramLookup, NothingIsFoundOutsideTheseDirectories) {
  // This file exists and is executable, so the lookups by its full path and by ../own/quessal fail
  // because of the form of the name, not for want of a file.
  std::filesystem::path here = make("own", "quessal", true);
  EXPECT_EQ(findProgram("ORBELIN", lookup(searchPath())), std::nullopt);
  EXPECT_EQ(findProgram("ORBELIN", lookup("")), std::nullopt);
  // A name with a directory in it is not a program of the suite.
  EXPECT_EQ(findProgram(here.string(), lookup("")), std::nullopt);
  EXPECT_EQ(findProgram("../own/quessal", lookup("")), std::nullopt);
  EXPECT_EQ(findProgram("", lookup(searchPath())), std::nullopt);
}

TEST_F(ProgramLookup, AnEmptyPathEntryIsNotTheWorkingDirectory) {
  std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(root_ / "own");
  make("own", "ORBELIN", true);
  const std::vector<std::filesystem::path> directories =
      programDirectories("", ":" + (root_ / "second").string() + "::", "");
  EXPECT_EQ(directories, std::vector<std::filesystem::path>{root_ / "second"});
  EXPECT_EQ(findProgram("ORBELIN", directories), std::nullopt);
  // The working directory belongs to the whole process, so later tests would inherit the change.
  std::filesystem::current_path(previous);
}

}  // namespace
}  // namespace vestrope::platform
