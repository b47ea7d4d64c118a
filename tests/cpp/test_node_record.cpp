/*
 * Checks the serialized trie format from the bottom up: presence bits as little-endian 64-bit
 * words, counts as a width byte followed by packed bits, the closing marker, and the node record
 * that joins presence words and count block. The readers take a buffer and a position by reference
 * and move the position past what they consumed. They report failure through an empty vector,
 * false or a null node plus a log line, so the failure tests capture the log as well as the
 * result.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "LogCapture.h"
#include "common/Endian.h"
#include "serdes/BooleanArray.h"
#include "serdes/Count.h"
#include "serdes/EOF.h"
#include "serdes/NodeRecord.h"

using ::halvex::core::serdes::makeZeroNode;

using Bytes = std::vector<uint8_t>;
using halvex::core::serdes::readNodeRecord;
using halvex::core::serdes::writeNodeRecord;

TEST(BooleanArray, BitsWordsAndBytes) {
  BooleanArray bits(4);
  bits.set(0, true);
  bits.set(65, true);
  bits.set(255, true);
  bits.set(65, false);
  bits.set(70, true);
  EXPECT_TRUE(bits.get(0));
  EXPECT_FALSE(bits.get(65));
  EXPECT_EQ(bits.count(), 3u);
  // Slot 70 falls in word 1 as bit 6 (70 - 64), and slot 255 is the top bit of word 3. Slot 65 was
  // set and cleared again, so it leaves no trace in the words or in the count.
  EXPECT_EQ(bits.words(), (std::vector<uint64_t>{1, uint64_t{1} << 6, 0, uint64_t{1} << 63}));
  const Bytes bytes = serializeCompactBooleanArray(bits);
  ASSERT_EQ(bytes.size(), 32u);
  EXPECT_EQ(bytes[0], 1);
  EXPECT_EQ(bytes[8], 0x40);  // slot 70 is bit 70 % 8 of byte 70 / 8
  EXPECT_EQ(bytes[31], 0x80);
  size_t pos = 0;
  EXPECT_EQ(deserializeCompactBooleanArray(bytes, pos, 4), bits.words());
  EXPECT_EQ(pos, 32u);
}

TEST(CountBlock, ByteExamples) {
  struct Case {
    std::vector<uint32_t> counts;
    Bytes bytes;
  };
  // The first byte is the bit width of the largest count, then the nonzero counts follow, lowest
  // bits first. For {5, 3} the width is 3 and 5 | 3 << 3 gives 0x1D. Zeros are not stored: {0, 7,
  // 0, 1, 2, 3} packs 7, 1, 2, 3 into 0x068F, and an all-zero input leaves just the width byte.
  const Case cases[] = {
      {{0, 0, 0, 0}, {0x01}},
      {{5, 3}, {0x03, 0x1D}},
      {{200, 1}, {0x08, 0xC8, 0x01}},
      {{256, 1, 511}, {0x09, 0x00, 0x03, 0xFC, 0x07}},
      {{0, 7, 0, 1, 2, 3}, {0x03, 0x8F, 0x06}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(serializeCounts(c.counts.data(), c.counts.size()), c.bytes);
    size_t pos = 0;
    std::vector<uint32_t> nonzero;
    for (uint32_t v : c.counts)
      if (v) nonzero.push_back(v);
    // The block does not hold its number of values, so the caller must pass it; in a record it
    // comes from the presence bits.
    EXPECT_EQ(deserializeCounts(c.bytes, pos, nonzero.size()), nonzero);
    EXPECT_EQ(pos, c.bytes.size());
  }
}

TEST(CountBlock, EveryWidthRoundTrips) {
  std::mt19937_64 rng(7);
  for (int w = 1; w <= 32; ++w) {
    const uint64_t top = uint64_t{1} << (w - 1);
    std::vector<uint32_t> counts(37);
    // Values run from 1 to top, so no count is zero and dropped, and none needs more than w bits.
    // At width 3 the 37 values take 111 bits, hence 14 bytes after the width byte.
    for (auto& c : counts) c = static_cast<uint32_t>(1 + rng() % top);
    counts[5] = static_cast<uint32_t>(top);  // pins the width
    const Bytes bytes = serializeCounts(counts.data(), counts.size());
    ASSERT_EQ(bytes[0], w);
    ASSERT_EQ(bytes.size(), 1 + (counts.size() * w + 7) / 8);
    size_t pos = 0;
    EXPECT_EQ(deserializeCounts(bytes, pos, counts.size()), counts) << w;
    EXPECT_EQ(pos, bytes.size());
  }
  EXPECT_EQ(bitWidth(0), 1);
  EXPECT_EQ(bitWidth(0xFFFFFFFFu), 32);
  // 16777216 is 2^24, the smallest value that needs 25 bits.
  const uint32_t big[] = {16777216, 16777216};
  const Bytes b = serializeCounts(big, 2);
  EXPECT_EQ(b[0], 25);
}

TEST(CountBlock, MaxCountTakesFirstOfEqualMaxima) {
  const uint32_t v[] = {3, 9, 1, 9};
  EXPECT_EQ(maxCount(v, v + 4), v + 1);
}

// Every truncation of the primitives: message, result, position afterwards.
TEST(Primitives, TruncationsAreLoggedAndEmpty) {
  {
    LogCapture log;
    Bytes b(15, 0);
    size_t pos = 0;
    EXPECT_TRUE(deserializeCompactBooleanArray(b, pos, 2).empty());
    // The first word was whole and stays consumed; the second lacks one byte, so the position
    // rests at 8 and not at 0 or 15.
    EXPECT_EQ(pos, 8u);
    EXPECT_EQ(log.lines(), std::vector<std::string>{"Buffer underflow when attempting to deserialize compact BooleanArray."});
  }
  {
    LogCapture log;
    Bytes b{0x01};
    size_t pos = 1;
    EXPECT_TRUE(deserializeCounts(b, pos, 1).empty());
    EXPECT_EQ(pos, 1u);
    EXPECT_EQ(log.lines(), std::vector<std::string>{"Attempt to read beyond buffer size at initial offset check."});
  }
  {
    LogCapture log;
    // The third value covers bits 18 to 26 and so runs into a fourth data byte. The reader has
    // used up the buffer by then, which leaves the position at 4.
    Bytes b{0x09, 0x00, 0x03, 0xFC};  // three 9-bit values need four bytes
    size_t pos = 0;
    EXPECT_TRUE(deserializeCounts(b, pos, 3).empty());
    EXPECT_EQ(pos, 4u);
    EXPECT_EQ(log.lines(), std::vector<std::string>{"Buffer underflow while trying to read new byte at index 2"});
  }
  {
    LogCapture log;
    Bytes b{0xFF, 0xFF, 0xFF};
    size_t pos = 0;
    EXPECT_FALSE(verifyEndOfFileMarker(b, pos));
    EXPECT_EQ(pos, 0u);
    EXPECT_EQ(log.lines(), std::vector<std::string>{"Insufficient data for end marker."});
  }
  {
    LogCapture log;
    // A wrong marker leaves the position where it was, just as a short one does; only a match
    // moves it on by four.
    Bytes b{0xFF, 0xFF, 0xFE, 0xFF};
    size_t pos = 0;
    EXPECT_FALSE(verifyEndOfFileMarker(b, pos));
    EXPECT_EQ(pos, 0u);
    EXPECT_EQ(log.lines(),
              std::vector<std::string>{"NODE DESERIALIZATION ERROR : End marker not found at expected position."});
  }
  Bytes ok{0x00, 0xFF, 0xFF, 0xFF, 0xFF};
  size_t pos = 1;
  EXPECT_TRUE(verifyEndOfFileMarker(ok, pos));
  EXPECT_EQ(pos, 5u);
}

TEST(Primitives, FunctionNamesInLogLines) {
  LogCapture log(halvex::core::common::coreLogger(), "%!|%v");
  Bytes b;
  size_t pos = 0;
  deserializeCompactBooleanArray(b, pos, 1);
  deserializeCounts(b, pos, 1);
  verifyEndOfFileMarker(b, pos);
  const auto lines = log.lines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].substr(0, lines[0].find('|')), "deserializeCompactBooleanArray");
  EXPECT_EQ(lines[1].substr(0, lines[1].find('|')), "deserializeCounts");
  EXPECT_EQ(lines[2].substr(0, lines[2].find('|')), "verifyEndOfFileMarker");
}

TEST(CountBlock, MalformedWidthFailsLikeTruncation) {
  for (uint8_t w : {uint8_t{0}, uint8_t{33}, uint8_t{64}, uint8_t{255}}) {
    LogCapture log;
    // Two values of 33 bits would fit in the nine bytes behind the width, so lack of data cannot
    // be what rejects that width.
    Bytes b{w, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    size_t pos = 0;
    EXPECT_TRUE(deserializeCounts(b, pos, 2).empty()) << int(w);
    EXPECT_EQ(log.lines().size(), 1u);
  }
  // No values to read: only the width byte is consumed.
  Bytes b{0x01};
  size_t pos = 0;
  EXPECT_TRUE(deserializeCounts(b, pos, 0).empty());
  EXPECT_EQ(pos, 1u);
}

TEST(NodeRecord, EmptyNodeIsZeroWordsAndWidthOne) {
  auto node = makeZeroNode<RootNode3D<Leaf64>>();
  Bytes out;
  writeNodeRecord(*node, out);
  // 512 slots make eight zero words. The width byte is written even without counts, and the reader
  // must give back a node here, since null means failure.
  Bytes expected(64, 0);
  expected.push_back(0x01);
  EXPECT_EQ(out, expected);
  size_t pos = 0;
  auto back = readNodeRecord<RootNode3D<Leaf64>>(out, pos);
  ASSERT_TRUE(back);
  EXPECT_EQ(pos, out.size());
}

TEST(NodeRecord, CountLeafDerivesPresenceFromCounts) {
  auto leaf = makeZeroNode<TrieNode13Level1>();
  // Only the counts are set, yet the presence word must show bits 3 and 31. The counts 2 and 1
  // share one byte at width 2, which with the width byte makes the two bytes after the word.
  leaf->counts[3] = 2;
  leaf->counts[31] = 1;
  Bytes out;
  writeNodeRecord(*leaf, out);
  ASSERT_EQ(out.size(), 8u + 2u);
  EXPECT_EQ(readU64LE(out.data()), (uint64_t{1} << 3) | (uint64_t{1} << 31));
  size_t pos = 0;
  auto back = readNodeRecord<TrieNode13Level1>(out, pos);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->counts[3], 2u);
  EXPECT_EQ(back->counts[31], 1u);
}

TEST(NodeRecord, MalformedRecordsGiveNoNode) {
  // Present slot with packed count 0.
  Bytes zero(8, 0);
  zero[0] = 0x03;            // slots 0 and 1 present
  zero.push_back(0x02);      // width 2
  zero.push_back(0x02);      // values 2, 0
  // Presence bit 40 in a 32-slot leaf.
  Bytes wide(8, 0);
  wide[5] = 0x01;
  wide.push_back(0x01);
  wide.push_back(0x01);
  // Both records have their full length, so it is their content that must be refused, with a
  // single log line.
  for (const Bytes* b : {&zero, &wide}) {
    LogCapture log;
    size_t pos = 0;
    EXPECT_EQ(readNodeRecord<TrieNode13Level1>(*b, pos), nullptr);
    EXPECT_EQ(log.lines().size(), 1u);
  }
}
