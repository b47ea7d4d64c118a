/*
 * Checks the exact bytes of three-dimensional trie payloads and that reading them rebuilds the
 * same trie, with 1024-slot or 256-slot nodes below a 512-slot root. Two structs give both
 * configurations one static interface, which the typed tests pass to shared checks as TypeParam;
 * the plain tests call single level functions on hand-built subtrees. A record is a presence bit
 * per slot, a width byte and the packed counts. Records follow depth first, each node before its
 * children, and a whole payload ends in a four-byte marker. Readers advance the position they are
 * given, so it must be set to a record's first byte before each call.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "LogCapture.h"
#include "PayloadTestUtil.h"
#include "TriePayloadChecks.h"
#include "common/ValueCodec.h"
#include "serdes/trie3d/3DxF.h"
#include "serdes/trie3d/3DxP.h"

using ::halvex::core::serdes::makeZeroNode;

using namespace payload_test;

namespace {

struct Precise3D {
  using Root = Root3DxP;
  static constexpr std::size_t kDims = 3;
  // One bit per root slot: three dimensions of 8 value classes make 8 * 8 * 8 = 512 slots, hence
  // 64 bytes.
  static constexpr std::size_t kRootBytes = 64;
  static constexpr std::size_t kLevelBytes[kDims] = {128, 128, 128};
  static void write(const Root& r, std::vector<uint8_t>& out, bool with_children) {
    serialize_3DxP(r, out, with_children);
  }
  static std::unique_ptr<Root> read(const std::vector<uint8_t>& b, size_t& p) { return deserialize_3DxP(b, p); }
  static uint32_t mask(uint32_t slot) { return regularMask3D(slot); }
  // Payload size for one row, indexed by the number of regular values minus one. With one regular
  // value: root record 64 + 1 + 1 = 66, level record 128 + 1 + 1 = 130, end marker 4, together
  // 200. Each further regular value adds another 130.
  static constexpr std::size_t kOneRowSize[kDims] = {200, 330, 460};
};

struct Fast3D {
  using Root = Root3DxF;
  static constexpr std::size_t kDims = 3;
  static constexpr std::size_t kRootBytes = 64;
  static constexpr std::size_t kLevelBytes[kDims] = {32, 32, 32};
  static void write(const Root& r, std::vector<uint8_t>& out, bool with_children) {
    serialize_3DxF(r, out, with_children);
  }
  static std::unique_ptr<Root> read(const std::vector<uint8_t>& b, size_t& p) { return deserialize_3DxF(b, p); }
  static uint32_t mask(uint32_t slot) { return regularMask3D(slot); }
  // Same sum as the precise table with 256-slot records of 32 + 1 + 1 = 34 bytes: 66 + 34 + 4 =
  // 104, then 34 more per regular value.
  static constexpr std::size_t kOneRowSize[kDims] = {104, 138, 172};
};

template <class Cfg>
class Payload3D : public ::testing::Test {};
using Configs3D = ::testing::Types<Precise3D, Fast3D>;
TYPED_TEST_SUITE(Payload3D, Configs3D);

}  // namespace

// 64 presence bytes, the width byte and the 4-byte marker. The width byte is written even when no
// count follows it.
TYPED_TEST(Payload3D, ZeroRowsIs69Bytes) { checkEmptyTrie<TypeParam>(); }

TYPED_TEST(Payload3D, AllSpecialRowIs70BytesWithNothingBelow) {
  const std::size_t slot = rootSlot<3>({0, 1, 7});  // NaN, +inf, -inf
  auto root = makeZeroNode<typename TypeParam::Root>();
  addPath(*root, {slot});
  const auto bytes = writeAll<TypeParam>(*root);
  ASSERT_EQ(bytes.size(), 70u);
  EXPECT_EQ(bytes[slot / 8], 1u << (slot % 8));
  // Width byte: a single count of 1 fits in one bit. The packed count itself is the next byte.
  EXPECT_EQ(bytes[64], 0x01);
  EXPECT_EQ(bytes[65], 0x01);

  size_t pos = 0;
  const auto back = TypeParam::read(bytes, pos);
  ASSERT_TRUE(back);
  EXPECT_EQ(pos, 70u);
  EXPECT_EQ(back->counts[slot], 1u);
  EXPECT_FALSE(back->child[slot]);
}

TYPED_TEST(Payload3D, OneRowHasOneRecordPerRegularValue) {
  // Mask 0 must stay out of this list: popcount 0 would index the size table at -1. Mask 5, for
  // instance, has two bits set and so expects entry 1.
  for (uint32_t mask : {1u, 2u, 4u, 3u, 5u, 6u, 7u})
    checkOneRow<TypeParam>(mask, TypeParam::kOneRowSize[popcount64(mask) - 1]);
}

TYPED_TEST(Payload3D, RandomTriesRoundTrip) {
  RandomTrieOptions opt;
  opt.max_present = 8;
  for (uint64_t seed = 1; seed <= 6; ++seed) checkRandomRoundTrip<TypeParam>(seed, opt);
  opt.max_present = 10;
  // Counts this large need up to 31 bits each, so packed values straddle byte borders, which small
  // counts in narrow blocks rarely exercise.
  opt.max_leaf_count = 1u << 30;  // wide count blocks
  checkRandomRoundTrip<TypeParam>(99, opt);
}

TYPED_TEST(Payload3D, WithoutChildrenWritesTheRootRecordAlone) { checkRootAlone<TypeParam>(); }

TYPED_TEST(Payload3D, CutDamagedOrMalformedPayloadGivesNullRoot) { checkCutTable<TypeParam>(); }

// ---- Configuration-specific -----------------------------------------------------------------------------------

TEST(Payload3DxP, TwoRowsDifferingInTheLastChunkShareTheirLevel1Record) {
  // The lowest mask bit belongs to the last dimension, so mask 3 selects dimensions 2 and 3 and
  // the path below the root has two levels.
  const std::size_t slot = slotForMask<3>(3);  // dimensions 2 and 3 regular
  auto root = makeZeroNode<Root3DxP>();
  addPath(*root, {slot, 600, 17});
  addPath(*root, {slot, 600, 1000});
  std::vector<uint8_t> out;
  serialize_3DxP(*root, out, true);
  // Root (count 2), one Node1024 (count 2), one Node1024 with two present slots, end marker.
  ASSERT_EQ(out.size(), 66u + 130u + 130u + 4u);
  const std::size_t l2 = 66 + 130;
  // Slot 17 is bit 1 of presence byte 2, and slot 1000 is bit 0 of byte 125: slots count up from
  // the lowest bit of each byte.
  EXPECT_EQ(out[l2 + 17 / 8], 1u << (17 % 8));
  EXPECT_EQ(out[l2 + 1000 / 8], 1u << (1000 % 8));
  EXPECT_EQ(out[l2 + 128], 0x01);  // width 1
  EXPECT_EQ(out[l2 + 129], 0x03);  // two counts of 1

  size_t pos = 0;
  const auto back = deserialize_3DxP(out, pos);
  ASSERT_TRUE(back);
  EXPECT_TRUE(sameTrie(*root, *back));
  // Both rows pass through slot 600, so its count is the sum of the counts in the node below.
  EXPECT_EQ(back->child[slot]->counts[600], 2u);
}

TEST(Payload3DxP, LevelReadersFollowDepthAndWithChildren) {
  auto l1 = makeZeroNode<Node1024_h2>();
  // Both paths share slot 10 and split at the second level. The records therefore start at 0
  // (level 1), 130 (level 2), 260 (leaf under 20) and 390 (leaf under 21), the offsets used below.
  addPath(*l1, {10, 20, 30});
  addPath(*l1, {10, 21, 31});
  std::vector<uint8_t> all;
  serializeNode1024_h2(*l1, all, true);
  ASSERT_EQ(all.size(), 130u + 130u + 2 * 130u);

  std::vector<uint8_t> alone;
  serializeNode1024_h2(*l1, alone, false);
  EXPECT_EQ(alone, std::vector<uint8_t>(all.begin(), all.begin() + 130));

  {  // depth 3: the whole subtree
    size_t pos = 0;
    const auto back = deserialize_3DxP_l1(all, pos, 3, true);
    ASSERT_TRUE(back);
    EXPECT_EQ(pos, all.size());
    EXPECT_TRUE(sameTrie(*l1, *back));
  }
  // Either condition alone stops the descent: a depth of 1 ends the path at this level, and a
  // false flag suppresses children whatever the depth. The count of 2 stays although no child is
  // attached.
  for (auto [depth, with_children] : {std::pair{1, true}, std::pair{3, false}}) {  // the record alone
    size_t pos = 0;
    const auto back = deserialize_3DxP_l1(all, pos, depth, with_children);
    ASSERT_TRUE(back);
    EXPECT_EQ(pos, 130u);
    EXPECT_EQ(back->counts[10], 2u);
    EXPECT_FALSE(back->child[10]);
  }
  {  // the level-2 reader at its own record: its leaves follow for depth 3, not for depth 2
    size_t pos = 130;
    const auto deep = deserialize_3DxP_l2(all, pos, 3, true);
    ASSERT_TRUE(deep);
    EXPECT_EQ(pos, all.size());
    EXPECT_TRUE(sameTrie(*l1->child[10], *deep));
    pos = 130;
    const auto shallow = deserialize_3DxP_l2(all, pos, 2, true);
    ASSERT_TRUE(shallow);
    EXPECT_EQ(pos, 260u);
    EXPECT_FALSE(shallow->child[20]);
  }
  {  // a leaf on its own
    size_t pos = 260;
    const auto leaf = deserializeLeaf1024(all, pos);
    ASSERT_TRUE(leaf);
    EXPECT_EQ(pos, 390u);
    EXPECT_TRUE(sameTrie(*l1->child[10]->child[20], *leaf));
  }
}

TEST(Payload3DxP, LevelReaderOnTruncatedInputGivesNoNode) {
  auto l1 = makeZeroNode<Node1024_h2>();
  addPath(*l1, {10, 20, 30});
  std::vector<uint8_t> all;
  serializeNode1024_h2(*l1, all, true);
  // The leaf keeps its presence bits and width byte and loses only its one byte of packed counts.
  const auto cut = prefix(all, all.size() - 1);  // inside the leaf's Count block
  LogCapture capture;
  size_t pos = 0;
  // The leaf's failure has to travel up through level 2, so the caller gets null and not a partly
  // filled subtree. The single expected log line also pins that the parent levels add no message
  // of their own.
  EXPECT_FALSE(deserialize_3DxP_l1(cut, pos, 3, true));
  EXPECT_EQ(capture.lines(), (std::vector<std::string>{"Buffer underflow while trying to read new byte at index 0"}));
}

TEST(Payload3DxF, LevelReadersFollowDepthAndWithChildren) {
  auto l1 = makeZeroNode<Node256_h2>();
  // Slot 10 gets count 2 and slot 11 count 1, which takes two 2-bit values in one byte, so the
  // level-1 record is still 34 bytes. Slot 10's subtree fills bytes 34 to 101 and slot 11's fills
  // 102 to 169.
  addPath(*l1, {10, 20, 30});
  addPath(*l1, {10, 20, 31});
  addPath(*l1, {11, 5, 6});
  std::vector<uint8_t> all;
  serializeNode256_h2(*l1, all, true);
  // Node256, then per slot a TrieNode16 followed by its TrieNode16Level1.
  ASSERT_EQ(all.size(), 34u + (34u + 34u) + (34u + 34u));

  std::vector<uint8_t> alone;
  serializeNode256_h2(*l1, alone, false);
  EXPECT_EQ(alone.size(), 34u);

  size_t pos = 0;
  auto back = deserialize_3DxF_l1(all, pos, 3, true);
  ASSERT_TRUE(back);
  EXPECT_EQ(pos, all.size());
  EXPECT_TRUE(sameTrie(*l1, *back));

  for (auto [depth, with_children] : {std::pair{1, true}, std::pair{3, false}}) {  // the record alone
    pos = 0;
    back = deserialize_3DxF_l1(all, pos, depth, with_children);
    ASSERT_TRUE(back);
    EXPECT_EQ(pos, 34u);
    EXPECT_EQ(back->counts[10], 2u);
    EXPECT_FALSE(back->child[10]);
  }

  pos = 34;
  const auto l2 = deserialize_3DxF_l2(all, pos, 3, true);
  ASSERT_TRUE(l2);
  // The reader stops after slot 10's own node and leaf, leaving the position at slot 11's subtree.
  // A parent relies on this to read its children one after another.
  EXPECT_EQ(pos, 34u + 68u);
  EXPECT_TRUE(sameTrie(*l1->child[10], *l2));
}
