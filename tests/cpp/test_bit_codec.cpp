/*
 * Checks how chunks of 10 or 8 bits are packed into one key and, for 10-bit chunks, taken apart
 * again. A chunk has a magnitude in its upper bits and a precision in its lower bits; a key holds
 * the magnitudes of all chunks first, then their precisions, so keys sort by magnitude. Fixed
 * tables pin the bit positions, and a random round trip then checks that splitting undoes
 * combining. Values out of range give zero in both directions, but combining reports them through
 * the core logger while splitting writes to stderr.
 */
#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "LogCapture.h"
#include "common/BitCodec.h"

namespace {

using Lines = std::vector<std::string>;

// A 10-bit chunk is 4 magnitude bits over 6 precision bits. For {960, 0}, 960 is 15 << 6, so
// magnitude 15 moves to bit 16 and gives 983040. For {1, 2} both magnitudes are 0 and the
// precisions give 1 << 6 | 2 = 66. In the last row, 1000 is 15 * 64 + 40, hence the 15 at bit 24
// and the 40 at the bottom.
TEST(BitCodec, CombineChunks10b) {
  const struct {
    std::vector<uint64_t> chunks;
    uint64_t key;
  } cases[] = {
      {{1023, 1023}, (1u << 20) - 1},
      {{960, 0}, 983040},
      {{0, 960}, 61440},
      {{1, 2}, 66},
      {{0, 0}, 0},
      {{64, 0}, 1u << 16},
      {{0, 64}, 1u << 12},
      {{1023, 1023, 1023}, (1u << 30) - 1},
      {{64, 0, 0}, 1u << 26},
      {{0, 64, 0}, 1u << 22},
      {{0, 0, 64}, 1u << 18},
      {{1, 0, 0}, 1u << 12},
      {{0, 1, 0}, 1u << 6},
      {{0, 0, 1}, 1},
      {{1023, 1023, 1023, 1023}, (uint64_t{1} << 40) - 1},
      {{64, 0, 0, 0}, uint64_t{1} << 36},
      {{0, 0, 0, 64}, uint64_t{1} << 24},
      {{1, 0, 0, 0}, uint64_t{1} << 18},
      {{0, 0, 0, 1}, 1},
      {{960, 63, 7, 1000}, 15ull << 36 | 0ull << 32 | 0ull << 28 | 15ull << 24 | 0ull << 18 | 63ull << 12 | 7ull << 6 | 40},
  };
  for (const auto& c : cases) {
    const auto& ch = c.chunks;
    SCOPED_TRACE(testing::PrintToString(ch));
    uint64_t key = 0;
    // The number of chunks picks the overload. The two- and three-chunk forms are called with
    // 32-bit arguments and the four-chunk form with 64-bit ones.
    if (ch.size() == 2) key = combine_chunks_10b(uint32_t(ch[0]), uint32_t(ch[1]));
    if (ch.size() == 3) key = combine_chunks_10b(uint32_t(ch[0]), uint32_t(ch[1]), uint32_t(ch[2]));
    if (ch.size() == 4) key = combine_chunks_10b(ch[0], ch[1], ch[2], ch[3]);
    EXPECT_EQ(key, c.key);
  }
}

// An 8-bit chunk is 3 magnitude bits over 5 precision bits. With two chunks, 224 is 7 << 5, so
// {224, 0} gives 7 << 13 = 57344. In the last row, 65 is 2 << 5 | 1, which puts magnitude 2 at bit
// 23 and precision 1 at bit 5.
TEST(BitCodec, CombineChunks8b) {
  const struct {
    std::vector<uint32_t> chunks;
    uint32_t key;
  } cases[] = {
      {{224, 0}, 57344},
      {{255, 255}, 0xFFFF},
      {{0, 32}, 1u << 10},
      {{1, 0}, 1u << 5},
      {{0, 1}, 1},
      {{255, 255, 255}, 0xFFFFFF},
      {{32, 0, 0}, 1u << 21},
      {{0, 0, 32}, 1u << 15},
      {{1, 0, 0}, 1u << 10},
      {{0, 0, 1}, 1},
      {{255, 255, 255, 255}, 0xFFFFFFFF},
      {{32, 0, 0, 0}, 1u << 29},
      {{0, 0, 0, 32}, 1u << 20},
      {{1, 0, 0, 0}, 1u << 15},
      {{0, 0, 0, 1}, 1},
      {{224, 31, 65, 2}, 7u << 29 | 0u << 26 | 2u << 23 | 0u << 20 | 0u << 15 | 31u << 10 | 1u << 5 | 2u},
  };
  for (const auto& c : cases) {
    const auto& ch = c.chunks;
    SCOPED_TRACE(testing::PrintToString(ch));
    uint32_t key = 0;
    if (ch.size() == 2) key = combine_chunks_8b(ch[0], ch[1]);
    if (ch.size() == 3) key = combine_chunks_8b(ch[0], ch[1], ch[2]);
    if (ch.size() == 4) key = combine_chunks_8b(ch[0], ch[1], ch[2], ch[3]);
    EXPECT_EQ(key, c.key);
  }
}

// This layout splits the precision as well: both magnitudes, then the top precision bit of a and
// of b, then their low four bits. 0x25 is magnitude 1, top bit 0, rest 5; 0xB6 is magnitude 5, top
// bit 1, rest 6. Together they give the last key in the table.
TEST(BitCodec, CombineChunks8bTemp) {
  const struct {
    uint32_t a, b, key;
  } cases[] = {
      {0x1F, 0x1F, 0x3FF}, {0x10, 0, 0x200},   {0, 0x10, 0x100},     {0xE0, 0, 0xE000}, {0, 0xE0, 0x1C00},
      {0x0F, 0, 0xF0},     {0, 0x0F, 0x0F},    {0xFF, 0xFF, 0xFFFF}, {0, 0, 0},
      {0x25, 0xB6, 1u << 13 | 5u << 10 | 0u << 9 | 1u << 8 | 5u << 4 | 6u},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(combine_chunks_8b_temp(c.a, c.b), c.key) << c.a << ", " << c.b;
  }
}

// The chunks 2^32 and 2^40 have zeros in their low 32 bits, so they would look valid if the range
// check ran on a truncated value. The 8-bit calls are widened because a lambda must return exactly
// uint64_t to convert to the function pointer.
TEST(BitCodec, OversizedChunksLogAndGiveZero) {
  const std::string k10 = "Error: Input values exceed 10 bits.";
  const std::string k8 = "Error: Input values exceed 8 bits.";
  const struct {
    const char* label;
    uint64_t (*call)();
    std::string line;
  } cases[] = {
      {"10b (1024, 0)", [] { return combine_chunks_10b(1024u, 0u); }, "combine_chunks_10b|" + k10},
      {"10b (0, 1024)", [] { return combine_chunks_10b(0u, 1024u); }, "combine_chunks_10b|" + k10},
      {"10b (0, 0, 4096)", [] { return combine_chunks_10b(0u, 0u, 4096u); }, "combine_chunks_10b|" + k10},
      {"10b (0, 0, 0, 2^32)", [] { return combine_chunks_10b(0ull, 0ull, 0ull, 1ull << 32); },
       "combine_chunks_10b|" + k10},
      {"10b (2^40, 0, 0, 0)", [] { return combine_chunks_10b(1ull << 40, 0ull, 0ull, 0ull); },
       "combine_chunks_10b|" + k10},
      {"8b (0, 256)", [] { return uint64_t{combine_chunks_8b(0u, 256u)}; }, "combine_chunks_8b|" + k8},
      {"8b (256, 0, 0)", [] { return uint64_t{combine_chunks_8b(256u, 0u, 0u)}; }, "combine_chunks_8b|" + k8},
      {"8b (0, 0, 0, 0xFFFFFFFF)", [] { return uint64_t{combine_chunks_8b(0u, 0u, 0u, 0xFFFFFFFFu)}; },
       "combine_chunks_8b|" + k8},
      {"8b_temp (256, 0)", [] { return uint64_t{combine_chunks_8b_temp(256u, 0u)}; },
       "combine_chunks_8b_temp|" + k8},
      {"8b_temp (0, 1000)", [] { return uint64_t{combine_chunks_8b_temp(0u, 1000u)}; },
       "combine_chunks_8b_temp|" + k8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // The pattern yields level, source file, function and message, so the test also pins which
    // function reported the error.
    LogCapture capture(halvex::core::common::coreLogger(), "%l|%s|%!|%v");
    // Zero is also the proper key of all-zero chunks, so the result alone does not reveal an
    // error; the log line does.
    EXPECT_EQ(c.call(), 0u);
    EXPECT_EQ(capture.lines(), (Lines{"error|BitCodec.cpp|" + c.line}));
  }
}

// 1023 and 255 are the largest chunks allowed, so a limit that is off by one would show up here as
// a log line.
TEST(BitCodec, ValidChunksLogNothing) {
  LogCapture capture;
  combine_chunks_10b(1023u, 1023u);
  combine_chunks_10b(1023ull, 1023ull, 1023ull, 1023ull);
  combine_chunks_8b(255u, 255u, 255u);
  combine_chunks_8b_temp(255u, 255u);
  EXPECT_TRUE(capture.lines().empty());
}

TEST(BitCodec, SplitChunks) {
  EXPECT_EQ(split_chunks_20b(983040), (std::array<uint32_t, 2>{960, 0}));
  EXPECT_EQ(split_chunks_20b(61440), (std::array<uint32_t, 2>{0, 960}));
  EXPECT_EQ(split_chunks_20b((1u << 20) - 1), (std::array<uint32_t, 2>{1023, 1023}));
  EXPECT_EQ(split_chunks_20b(66), (std::array<uint32_t, 2>{1, 2}));
  EXPECT_EQ(split_chunks_30b((1u << 30) - 1), (std::array<uint32_t, 3>{1023, 1023, 1023}));
  // Bit 22 is the magnitude of the middle chunk and bit 6 its lowest precision bit, which gives 1
  // << 6 | 1 = 65.
  EXPECT_EQ(split_chunks_30b(1u << 22 | 1u << 6), (std::array<uint32_t, 3>{0, 65, 0}));
  EXPECT_EQ(split_chunks_40b((uint64_t{1} << 40) - 1), (std::array<uint32_t, 4>{1023, 1023, 1023, 1023}));
  EXPECT_EQ(split_chunks_40b(uint64_t{1} << 36 | uint64_t{1} << 18 | 5), (std::array<uint32_t, 4>{65, 0, 0, 5}));
}

// The arrays have two, three or four elements, so they are copied into vectors to share one table.
// In the 2^40 | 5 case the low bits would be a valid last chunk of 5, yet the whole result is
// zero. The final case is the largest valid key and must write nothing.
TEST(BitCodec, OversizedKeysWriteToStderrAndGiveZeros) {
  const struct {
    const char* label;
    std::vector<uint32_t> (*call)();
    std::vector<uint32_t> expected;
    const char* text;
  } cases[] = {
      {"20b 2^20", [] { auto r = split_chunks_20b(1u << 20); return std::vector<uint32_t>(r.begin(), r.end()); },
       {0, 0}, "Error: result exceeds 20 bits.\n"},
      {"20b max", [] { auto r = split_chunks_20b(~uint64_t{0}); return std::vector<uint32_t>(r.begin(), r.end()); },
       {0, 0}, "Error: result exceeds 20 bits.\n"},
      {"30b 2^30", [] { auto r = split_chunks_30b(1u << 30); return std::vector<uint32_t>(r.begin(), r.end()); },
       {0, 0, 0}, "Error: result exceeds 30 bits.\n"},
      {"40b 2^40",
       [] { auto r = split_chunks_40b(uint64_t{1} << 40 | 5); return std::vector<uint32_t>(r.begin(), r.end()); },
       {0, 0, 0, 0}, "Error: result exceeds 40 bits.\n"},
      {"40b 2^40 - 1",
       [] { auto r = split_chunks_40b((uint64_t{1} << 40) - 1); return std::vector<uint32_t>(r.begin(), r.end()); },
       {1023, 1023, 1023, 1023}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    testing::internal::CaptureStderr();
    const std::vector<uint32_t> chunks = c.call();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.text);
    EXPECT_EQ(chunks, c.expected);
  }
}

TEST(BitCodec, SplitInvertsCombineOverRandomChunks) {
  std::mt19937 rng(12345);
  std::uniform_int_distribution<uint32_t> chunk(0, 1023);
  for (int i = 0; i < 20000; ++i) {
    const uint32_t a = chunk(rng), b = chunk(rng), c = chunk(rng), d = chunk(rng);
    const uint64_t k2 = combine_chunks_10b(a, b);
    const uint64_t k3 = combine_chunks_10b(a, b, c);
    const uint64_t k4 = combine_chunks_10b(uint64_t{a}, uint64_t{b}, uint64_t{c}, uint64_t{d});
    // The limits are checked before splitting, since a key past its width would come back as
    // zeros.
    ASSERT_LT(k2, uint64_t{1} << 20);
    ASSERT_LT(k3, uint64_t{1} << 30);
    ASSERT_LT(k4, uint64_t{1} << 40);
    ASSERT_EQ(split_chunks_20b(k2), (std::array<uint32_t, 2>{a, b}));
    ASSERT_EQ(split_chunks_30b(k3), (std::array<uint32_t, 3>{a, b, c}));
    ASSERT_EQ(split_chunks_40b(k4), (std::array<uint32_t, 4>{a, b, c, d}));
  }
  // Every extreme of each field survives the round trip.
  for (uint32_t a : {0u, 63u, 64u, 960u, 1023u}) {
    // 63 and 64 lie on either side of the border between precision and magnitude; 960 is a full
    // magnitude with no precision.
    for (uint32_t b : {0u, 63u, 64u, 960u, 1023u}) {
      EXPECT_EQ(split_chunks_20b(combine_chunks_10b(a, b)), (std::array<uint32_t, 2>{a, b}));
      EXPECT_EQ(split_chunks_30b(combine_chunks_10b(b, a, b)), (std::array<uint32_t, 3>{b, a, b}));
    }
  }
}

// Keys order by all magnitudes first, so one chunk's magnitude outranks every precision bit.
TEST(BitCodec, MagnitudesOutrankPrecisions) {
  // These are the tightest possible pairs: the left key is 1 << 16 = 65536, while the right one
  // has all its lower bits set and is 65535. The next two compare 2^22 with 2^22 - 1 and 2^20 with
  // 2^20 - 1.
  EXPECT_GT(combine_chunks_10b(64u, 0u), combine_chunks_10b(63u, 1023u));
  EXPECT_GT(combine_chunks_10b(0u, 64u, 0u), combine_chunks_10b(63u, 63u, 1023u));
  EXPECT_GT(combine_chunks_8b(0u, 0u, 0u, 32u), combine_chunks_8b(31u, 31u, 31u, 31u));
  // The 2-D Fast key's upper byte holds both magnitudes and both top precision bits.
  EXPECT_EQ(combine_chunks_8b_temp(0xFF, 0xFF) >> 8, 0xFFu);
  EXPECT_EQ(combine_chunks_8b_temp(0x0F, 0x0F) >> 8, 0u);
}

}  // namespace
