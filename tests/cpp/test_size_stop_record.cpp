// The thread's record of a size stop: what the Python generate functions read right after a run.

#include <cstdint>
#include <optional>
#include <thread>

#include <gtest/gtest.h>

#include "schema/SizeStopRecord.h"

using halvex::core::schema::clearSizeStop;
using halvex::core::schema::noteSizeStop;
using halvex::core::schema::takeSizeStop;

// Taking the record gives the rows kept once; a clear forgets an earlier stop that no one took.
TEST(SizeStopRecord, TakeGivesRowsKeptOnceAndClearForgets) {
  clearSizeStop();
  EXPECT_EQ(takeSizeStop(), std::nullopt);
  noteSizeStop(478647);
  EXPECT_EQ(takeSizeStop(), std::optional<int64_t>(478648));
  EXPECT_EQ(takeSizeStop(), std::nullopt);
  noteSizeStop(2147483646);
  EXPECT_EQ(takeSizeStop(), std::optional<int64_t>(2147483647));
  noteSizeStop(0);
  clearSizeStop();
  EXPECT_EQ(takeSizeStop(), std::nullopt);
}

// A stop on another thread is not seen here, and this thread's stop is not taken away by it.
TEST(SizeStopRecord, EachThreadSeesOnlyItsOwnStop) {
  clearSizeStop();
  noteSizeStop(9);
  std::optional<int64_t> seen_there = 1;
  std::thread other([&seen_there] {
    seen_there = takeSizeStop();
    noteSizeStop(41);
  });
  other.join();
  EXPECT_EQ(seen_there, std::nullopt);
  EXPECT_EQ(takeSizeStop(), std::optional<int64_t>(10));
}
