// PayloadCursor: typed errors with the position where reading stopped, no log lines, and subtree skips that
// land where a full read lands.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "BruteForce.h"
#include "LogCapture.h"
#include "serdes/PayloadCursor.h"
#include "serdes/TriePath.h"
#include "schema/trie3d/3DxP.h"

using ::halvex::core::serdes::pathDepth;

namespace {

using halvex::core::serdes::isFatal;
using halvex::core::serdes::NodeRecordView;
using halvex::core::serdes::PayloadCursor;
using halvex::core::serdes::PayloadError;
using Bytes = std::vector<uint8_t>;

// Spells a 64-bit word as eight bytes, least significant first: word(0b101) gives 05 followed by
// seven zero bytes, so bit i of the word stands for slot i of the record.
Bytes word(uint64_t w) {
  Bytes b;
  for (int i = 0; i < 8; ++i) b.push_back(static_cast<uint8_t>(w >> (8 * i)));
  return b;
}
Bytes cat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// One damaged or valid record, with the error, detail and cursor position that a read from offset
// 0 must leave behind.
struct RecordCase {
  const char* what;
  Bytes bytes;
  PayloadError error;
  uint32_t detail;
  size_t position;  // where the cursor stands afterwards
};

TEST(PayloadCursor, RecordErrorsAreTypedAndStopWhereTheInputEnds) {
  // Positions follow the record layout: 8 is just past the presence word, 9 past the width byte,
  // 10 past one byte of counts. In the valid case 0x3D is 00111101 in binary; at width 3 the low
  // bits give 101 = 5 for slot 0 and 111 = 7 for slot 3.
  const RecordCase cases[] = {
      {"empty input", {}, PayloadError::kPresenceTruncated, 0, 0},
      {"half a presence word", Bytes(5, 0), PayloadError::kPresenceTruncated, 0, 0},
      {"no count block", word(0b101), PayloadError::kCountsMissing, 0, 8},
      {"no count block, no slot", word(0), PayloadError::kNoCountBlock, 0, 8},
      {"width 0", cat(word(1), {0, 1}), PayloadError::kCountWidth, 0, 9},
      {"width 33", cat(word(1), {33, 1}), PayloadError::kCountWidth, 33, 9},
      {"counts cut", cat(word(0b111), {8, 5}), PayloadError::kCountsTruncated, 1, 10},
      {"present slot with count 0", cat(word(0b10), {1, 0}), PayloadError::kZeroCount, 0, 10},
      {"bit past 32 slots", cat(word(uint64_t{1} << 40), {1, 1}), PayloadError::kPresenceBeyondSlots, 0, 8},
      {"valid", cat(word(0b1001), {3, 0x3D}), PayloadError::kNone, 0, 10},
  };
  // Created before the first read, so that it covers every case; the last check of the test
  // expects it to be empty.
  LogCapture capture;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PayloadCursor cursor(c.bytes, 0);
    NodeRecordView<32> view;
    EXPECT_EQ(cursor.readRecord(view), c.error);
    EXPECT_EQ(cursor.detail(), c.detail);
    EXPECT_EQ(cursor.position(), c.position);
    if (c.error == PayloadError::kNone) {
      EXPECT_EQ(view.counts[0], 5u);
      EXPECT_EQ(view.counts[3], 7u);
      EXPECT_EQ(view.counts[1], 0u);
      EXPECT_TRUE(view.present(3));
    }
  }
  // Both errors mean that input ends after the presence word. With no slot present there is
  // nothing to count, so that one is tolerable; with slots present their counts are lost.
  EXPECT_FALSE(isFatal(PayloadError::kNoCountBlock));
  EXPECT_TRUE(isFatal(PayloadError::kCountsMissing));
  EXPECT_TRUE(capture.lines().empty());
}

// The marker is four 0xFF bytes. On a short or wrong marker the cursor stays at 0; on success it
// moves by exactly four and leaves the fifth byte unread.
TEST(PayloadCursor, EndMarkerIsConsumedOnlyWhenPresent) {
  const struct {
    Bytes bytes;
    PayloadError error;
    size_t position;
  } cases[] = {
      {{0xFF, 0xFF, 0xFF}, PayloadError::kEndMarkerTruncated, 0},
      {{0xFF, 0xFF, 0xFF, 0x00}, PayloadError::kEndMarkerWrong, 0},
      {{0xFF, 0xFF, 0xFF, 0xFF, 0x01}, PayloadError::kNone, 4},
  };
  for (const auto& c : cases) {
    PayloadCursor cursor(c.bytes, 0);
    EXPECT_EQ(cursor.readEndMarker(), c.error);
    EXPECT_EQ(cursor.position(), c.position);
  }
}

// A generated 3DxP payload: the root record, then every root slot's subtree skipped by its depth, ends exactly
// before the end marker; cutting the payload makes a skip fail without reading past the end.
TEST(PayloadCursor, SkippedSubtreesLandOnTheEndMarker) {
  const auto columns = std::vector<std::vector<double>>{bruteforce::sampleColumn<double>(3000, 1),
                                                        bruteforce::sampleColumn<double>(3000, 2),
                                                        bruteforce::sampleColumn<double>(3000, 3)};
  const Bytes buffer = generate_3DxP(bruteforce::view(columns[0]), bruteforce::view(columns[1]),
                                     bruteforce::view(columns[2]), true);
  // Walks a whole payload from offset 49, just after the header, and returns the first error with
  // the position reached. The loop condition stops at that error, so a later skip cannot overwrite
  // it.
  auto skipAll = [](const Bytes& bytes) {
    PayloadCursor cursor(bytes, 49);
    NodeRecordView<512> root;
    PayloadError e = cursor.readRecord(root);
    for (std::size_t s = 0; s < 512 && e == PayloadError::kNone; ++s) {
      // A root slot of depth 0 has no subtree in the payload, so skipping one there would swallow
      // the bytes of the next slot.
      const int depth = pathDepth<3>(static_cast<uint32_t>(s));
      if (root.present(s) && depth > 0) e = cursor.skipSubtree<Node1024_h2>(depth);
    }
    if (e == PayloadError::kNone) e = cursor.readEndMarker();
    EXPECT_LE(cursor.position(), bytes.size());
    return std::make_pair(e, cursor.position());
  };
  EXPECT_EQ(skipAll(buffer), std::make_pair(PayloadError::kNone, buffer.size()));
  // The cuts hit different stages: one byte less breaks the end marker, five also take the last
  // byte before it, half falls among the subtrees, and 60 leaves 11 payload bytes, too few for the
  // root's 512 presence bits.
  for (size_t cut : {buffer.size() - 1, buffer.size() - 5, buffer.size() / 2, size_t{60}}) {
    SCOPED_TRACE(cut);
    EXPECT_TRUE(isFatal(skipAll(Bytes(buffer.begin(), buffer.begin() + cut)).first));
  }
}

}  // namespace
