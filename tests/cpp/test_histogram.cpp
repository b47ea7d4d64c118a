#include <cmath>
#include <cstdint>
#include <limits>
#include <set>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "common/KeyDecoder.h"
#include "histogram/Histogram.h"

namespace {

using halvex::query::meta::Histogram;

constexpr double kInf = std::numeric_limits<double>::infinity();

// Every key once, with its own decoded edge, in (edge, key) order, finite.
TEST(Histogram, HoldsEveryKeyInValueThenKeyOrder) {
  for (uint64_t width : {12u, 13u, 16u, 20u}) {
    SCOPED_TRACE(width);
    const Histogram h(width);
    ASSERT_EQ(h.binCount(), uint64_t{1} << width);
    EXPECT_EQ(h.bitLength(), width);
    const auto entries = h.entries();
    ASSERT_EQ(entries.size(), h.binCount());
    std::vector<bool> seen(h.binCount());
    for (uint64_t i = 0; i < entries.size(); ++i) {
      const auto& e = entries[i];
      ASSERT_LT(e.key, h.binCount());
      EXPECT_FALSE(seen[e.key]);
      seen[e.key] = true;
      EXPECT_EQ(h.keyAt(i), e.key);
      ASSERT_TRUE(std::isfinite(e.edge));
      const double decoded = decodeKey(static_cast<int>(e.key), static_cast<int>(width));
      EXPECT_EQ(std::signbit(e.edge), std::signbit(decoded));
      EXPECT_EQ(e.edge, decoded);
      if (i > 0) {
        const auto& prev = entries[i - 1];
        ASSERT_LE(prev.edge, e.edge);
        if (prev.edge == e.edge) ASSERT_LT(prev.key, e.key) << "equal edges in key order at " << i;
      }
    }
  }
}

TEST(Histogram, EdgesAndLookups) {
  const Histogram h13(13);
  EXPECT_NEAR(h13.edgeAt(0), -1.1236e307, 1e303);
  EXPECT_NEAR(h13.edgeAt(8191), 1.1236e307, 1e303);
  EXPECT_EQ(h13.lowerEdge(8191), h13.edgeAt(8191));
  EXPECT_EQ(h13.upperEdge(8190), h13.edgeAt(8191));
  EXPECT_EQ(h13.upperEdge(8191), kInf);
  for (uint64_t past : {uint64_t{8192}, uint64_t{8193}, uint64_t{1} << 40, ~uint64_t{0}}) {
    EXPECT_EQ(h13.edgeAt(past), kInf) << past;
  }

  const struct {
    double x;
    uint64_t position;
  } lookups[] = {
      {-kInf, 0},
      {kInf, 8192},
      {std::nan(""), 0},
      {h13.edgeAt(0), 0},
      {h13.edgeAt(4000), 4000},
      {std::nextafter(h13.edgeAt(4000), kInf), 4001},
      {h13.edgeAt(8191), 8191},
      {std::nextafter(h13.edgeAt(8191), kInf), 8192},
  };
  for (const auto& c : lookups) {
    SCOPED_TRACE(c.x);
    EXPECT_EQ(h13.binIndexOf(c.x), c.position);
  }
  EXPECT_EQ(h13.edgeAt(h13.binIndexOf(1.0)), 1.0);

  // Equal edges: the lookup gives the first position holding the value.
  const Histogram h16(16);
  const uint64_t zero = h16.binIndexOf(0.0);
  EXPECT_EQ(h16.edgeAt(zero), 0.0);
  EXPECT_LT(h16.edgeAt(zero - 1), 0.0);
  EXPECT_EQ(h16.binIndexOf(-0.0), zero);
}

// The four zero keys of a 16-bit table sit together between the negative and the positive edges, in key order.
TEST(Histogram, ZeroKeysOfSixteenBitsAreAdjacent) {
  const Histogram h(16);
  const uint64_t first = h.binIndexOf(0.0);
  for (uint64_t i = first; i < first + 4; ++i) EXPECT_EQ(h.edgeAt(i), 0.0) << i;
  EXPECT_LT(h.edgeAt(first - 1), 0.0);
  EXPECT_GT(h.edgeAt(first + 4), 0.0);
  std::set<bool> signs;
  for (uint64_t i = first; i < first + 4; ++i) {
    signs.insert(std::signbit(h.edgeAt(i)));
    if (i > first) EXPECT_LT(h.keyAt(i - 1), h.keyAt(i));
  }
  EXPECT_EQ(signs.size(), 2u);
}

// Ten bits (the Fast per-dimension keys): decodeKey does not know the width; one line and one 0.0 per key.
TEST(Histogram, TenBitsGivesAllZeroEdges) {
  testing::internal::CaptureStdout();
  const Histogram h(10);
  const std::string out = testing::internal::GetCapturedStdout();
  std::string expected;
  for (int i = 0; i < 1024; ++i) expected += "Invalid bit length\n";
  EXPECT_EQ(out, expected);
  ASSERT_EQ(h.binCount(), 1024u);
  for (uint64_t i = 0; i < h.binCount(); ++i) {
    EXPECT_EQ(h.edgeAt(i), 0.0);
    EXPECT_EQ(h.keyAt(i), i);
  }
}

// A width no reader gives is refused before anything is allocated or shifted.
TEST(Histogram, RefusesOtherWidths) {
  for (uint64_t width : {uint64_t{0}, uint64_t{11}, uint64_t{21}, uint64_t{40}, uint64_t{64}, ~uint64_t{0}}) {
    SCOPED_TRACE(width);
    try {
      Histogram h(width);
      ADD_FAILURE() << "accepted";
    } catch (const std::invalid_argument& e) {
      EXPECT_EQ(std::string(e.what()), "Unsupported Histogram bit length: " + std::to_string(width));
    }
  }
}

}  // namespace
