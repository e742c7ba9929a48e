#include <gtest/gtest.h>

#include "db/database.h"
#include "db/db_fixture.h"

namespace vestrope::db {
namespace {

using testdb::Bytes;
using testdb::putByte;
using testdb::putWord;

class IndexFile : public DbReaderTest {
 protected:
  // An INDEX header of 28 bytes with header byte 1 as given, and `ids` as
  // 2-byte words from byte `entriesAt` on.
  Bytes rawIndex(std::uint8_t byte1, std::size_t entriesAt, std::vector<std::int16_t> ids) {
    Bytes file(28, 0xEE);
    putByte(file, 0, 'X');
    putByte(file, 1, byte1);
    for (std::size_t i = 0; i < 6; ++i) putByte(file, 2 + i, testdb::kTestDatabaseId[i]);
    putWord(file, 12, 3);
    file.resize(entriesAt, 0xEE);
    for (std::int16_t id : ids) {
      putWord(file, file.size(), id);
    }
    return file;
  }

  std::vector<std::int16_t> readEntries(int count) {
    std::vector<std::int16_t> ids;
    for (int k = 0; k < count; ++k) {
      ReadResult<std::int16_t> e = nextIndexEntry(database);
      EXPECT_TRUE(e.ok);
      ids.push_back(e.present ? e.record : -999);
    }
    return ids;
  }
};

struct HeaderCase {
  std::uint8_t byte1;
  std::size_t entriesAt;
  bool husbandSurname;
};

class IndexHeader : public IndexFile, public ::testing::WithParamInterface<HeaderCase> {};

// 156 is 128 + 28: the husband-surname bit and a 28-byte header. An odd
// length starts the entries at the next whole slot; a length shorter than
// the header's own 14 bytes of fields still leaves them out.
TEST_P(IndexHeader, EntriesStartAfterTheHeaderLength) {
  const HeaderCase c = GetParam();
  writeAll();
  ASSERT_TRUE(take(FileRole::name));
  write(testdb::kIndexFile, rawIndex(c.byte1, c.entriesAt, {3, 1, 2}));
  ASSERT_TRUE(take(FileRole::index));
  EXPECT_EQ(database.useHusbandSurname, c.husbandSurname);
  EXPECT_EQ(readEntries(3), (std::vector<std::int16_t>{3, 1, 2}));
}

INSTANTIATE_TEST_SUITE_P(Lengths, IndexHeader,
                         ::testing::Values(HeaderCase{156, 28, true}, HeaderCase{28, 28, false},
                                           HeaderCase{29, 30, false},
                                           HeaderCase{128 + 27, 28, true},
                                           HeaderCase{40, 40, false}, HeaderCase{0, 14, false},
                                           HeaderCase{1, 14, false},
                                           HeaderCase{128 + 13, 14, true}));

TEST(IndexHeaderSlots, EvenLengthsAreHalvedOddOnesRoundedUp) {
  EXPECT_EQ(indexHeaderSlots(28), 14);
  EXPECT_EQ(indexHeaderSlots(127), 64);
  EXPECT_EQ(indexHeaderSlots(15), 8);
  EXPECT_EQ(indexHeaderSlots(14), 7);
  EXPECT_EQ(indexHeaderSlots(12), 6);
  EXPECT_EQ(indexHeaderSlots(2), 1);
  EXPECT_EQ(indexHeaderSlots(3), 2);
  // Lengths that would leave no slot for the header keep its 14 bytes out.
  EXPECT_EQ(indexHeaderSlots(1), 7);
  EXPECT_EQ(indexHeaderSlots(0), 7);
}

TEST_F(IndexFile, EntriesPastTheEndOfAShortIndexAreAbsent) {
  writeAll();
  ASSERT_TRUE(take(FileRole::name));
  write(testdb::kIndexFile, rawIndex(28, 28, {2}));
  ASSERT_TRUE(take(FileRole::index));
  EXPECT_EQ(readEntries(3), (std::vector<std::int16_t>{2, -999, -999}));
}

TEST_F(IndexFile, BuilderIndexReadsBackInOrder) {
  data.useHusbandSurname = true;
  writeAll();
  ASSERT_TRUE(take(FileRole::name));
  ASSERT_TRUE(take(FileRole::index));
  EXPECT_TRUE(database.useHusbandSurname);
  EXPECT_EQ(readEntries(3), (std::vector<std::int16_t>{2, 1, 3}));
}

}  // namespace
}  // namespace vestrope::db
