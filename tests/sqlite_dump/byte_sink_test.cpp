#include <gtest/gtest.h>

#include <string>

#include "db/jobs/sqlite_dump/byte_sink.hpp"

namespace {

TEST(BufferSink, HoldsEveryWriteInOrderFollowedByANul) {
  marovent::db::BufferSink sink;
  EXPECT_EQ(sink.bytes(), "");
  EXPECT_EQ(sink.bytes().data()[0], '\0');
  std::string expected;
  // Past several growths, with writes larger than the buffer as well.
  for (std::size_t n : {1u, 0u, 100u, 70000u, 3u, 300000u}) {
    std::string piece(n, static_cast<char>('a' + n % 26));
    ASSERT_TRUE(sink.write(piece));
    expected += piece;
    ASSERT_EQ(sink.bytes(), expected);
    EXPECT_EQ(sink.bytes().data()[sink.bytes().size()], '\0');
  }
}

}  // namespace
