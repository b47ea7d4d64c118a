/*
 * Checks four-dimensional trie payloads byte by byte and through round trips, with 1024-slot or
 * 256-slot nodes below a 4096-slot root. Typed tests run the shared checks once per configuration
 * through the static interface of two adapter structs; plain tests then call the level functions
 * directly. The regular dimensions in a root slot's mask decide how many levels hang below it,
 * from none to four. Records are stored depth first, so the offsets in the level tests are
 * multiples of one record size. Those tests reset the position before each read because readers
 * move it forward.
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
#include "serdes/trie4d/4DxF.h"
#include "serdes/trie4d/4DxP.h"

using ::halvex::core::serdes::makeZeroNode;

using namespace payload_test;

namespace {

struct Precise4D {
  using Root = Root4DxP;
  static constexpr std::size_t kDims = 4;
  // One presence bit for each of the 8 * 8 * 8 * 8 = 4096 root slots.
  static constexpr std::size_t kRootBytes = 512;
  static constexpr std::size_t kLevelBytes[kDims] = {128, 128, 128, 128};
  static void write(const Root& r, std::vector<uint8_t>& out, bool with_children) {
    serialize_4DxP(r, out, with_children);
  }
  static std::unique_ptr<Root> read(const std::vector<uint8_t>& b, size_t& p) { return deserialize_4DxP(b, p); }
  static uint32_t mask(uint32_t slot) { return regularMask4D(slot); }
  // Indexed by the number of regular values minus one. The first entry is a 514-byte root record
  // (512 + 1 + 1), one 130-byte level record and the 4-byte marker, 648 in total; each further
  // level adds 130.
  static constexpr std::size_t kOneRowSize[kDims] = {648, 778, 908, 1038};
};

struct Fast4D {
  using Root = Root4DxF;
  static constexpr std::size_t kDims = 4;
  static constexpr std::size_t kRootBytes = 512;
  static constexpr std::size_t kLevelBytes[kDims] = {32, 32, 32, 32};
  static void write(const Root& r, std::vector<uint8_t>& out, bool with_children) {
    serialize_4DxF(r, out, with_children);
  }
  static std::unique_ptr<Root> read(const std::vector<uint8_t>& b, size_t& p) { return deserialize_4DxF(b, p); }
  static uint32_t mask(uint32_t slot) { return regularMask4D(slot); }
  // Here a level record is 32 + 1 + 1 = 34 bytes, so the first entry is 514 + 34 + 4 = 552 and the
  // steps are 34.
  static constexpr std::size_t kOneRowSize[kDims] = {552, 586, 620, 654};
};

template <class Cfg>
class Payload4D : public ::testing::Test {};
using Configs4D = ::testing::Types<Precise4D, Fast4D>;
// Instantiates each typed test for both configurations, so an expectation in one must hold for
// both or come from TypeParam.
TYPED_TEST_SUITE(Payload4D, Configs4D);

// Levels held below `node` along its first present slots (the depth of the path that was read).
template <class NodeT>
int heldLevels(const NodeT& node) {
  // Leaf types are cut off at compile time, so the recursion ends there and the child array is not
  // touched on them. A node whose children are all null also returns 0. Only the first non-null
  // child is followed, which gives the full depth only when the paths are equally long.
  if constexpr (NodeT::kHasChildren) {
    for (std::size_t i = 0; i < NodeT::kSlots; ++i)
      if (node.child[i]) return 1 + heldLevels(*node.child[i]);
  }
  return 0;
}

}  // namespace

// 512 presence bytes, one width byte and the 4-byte marker; an empty root has no packed counts.
TYPED_TEST(Payload4D, ZeroRowsIs517Bytes) { checkEmptyTrie<TypeParam>(); }

TYPED_TEST(Payload4D, AllSpecialRowIs518BytesWithNothingBelow) {
  // None of these four classes is regular, so the mask is 0 and the root record alone carries the
  // row.
  const std::size_t slot = rootSlot<4>({7, 4, 0, 1});
  auto root = makeZeroNode<typename TypeParam::Root>();
  addPath(*root, {slot});
  const auto bytes = writeAll<TypeParam>(*root);
  ASSERT_EQ(bytes.size(), 518u);
  EXPECT_EQ(bytes[slot / 8], 1u << (slot % 8));
  EXPECT_EQ(bytes[512], 0x01);
  EXPECT_EQ(bytes[513], 0x01);

  size_t pos = 0;
  const auto back = TypeParam::read(bytes, pos);
  ASSERT_TRUE(back);
  EXPECT_EQ(pos, 518u);
  EXPECT_EQ(back->counts[slot], 1u);
  EXPECT_FALSE(back->child[slot]);
}

TYPED_TEST(Payload4D, OneRowHasOneRecordPerRegularValue) {
  // Starting at 1 keeps the index within the table: masks 1 to 15 have one to four bits set,
  // giving entries 0 to 3.
  for (uint32_t mask = 1; mask < 16; ++mask)
    checkOneRow<TypeParam>(mask, TypeParam::kOneRowSize[popcount64(mask) - 1]);
}

// Masks 6 (dimensions 2 and 3) and 9 (dimensions 1 and 4) have two levels, 15 alone reaches level 4.
TYPED_TEST(Payload4D, RootSlotDepthFollowsItsMask) {
  struct Case {
    uint32_t mask;
    int levels;
  };
  for (const Case c : {Case{6, 2}, Case{9, 2}, Case{7, 3}, Case{15, 4}}) {
    SCOPED_TRACE("mask " + std::to_string(c.mask));
    const std::size_t slot = slotForMask<4>(c.mask);
    // Guards the test's own setup: with a slot of another mask, the path built below would not
    // match the depth the reader derives from the slot.
    ASSERT_EQ(regularMask4D(static_cast<uint32_t>(slot)), c.mask);
    auto root = makeZeroNode<typename TypeParam::Root>();
    std::vector<std::size_t> path = {slot};
    // Slots are 11, 22, 33 and 44, different at each level so that mixed-up levels would show, and
    // small enough for 256-slot nodes.
    for (int k = 0; k < c.levels; ++k) path.push_back(static_cast<std::size_t>(11 * (k + 1)));
    addPath(*root, path);
    // For mask 6 the paths are slot, 11, 22 and slot, 11, 23. They part only in the last node, so
    // upper counts become 2 and following the first child still measures the whole depth.
    path.back() += 1;  // a second leaf slot
    addPath(*root, path);

    const auto bytes = writeAll<TypeParam>(*root);
    size_t pos = 0;
    const auto back = TypeParam::read(bytes, pos);
    ASSERT_TRUE(back);
    EXPECT_EQ(pos, bytes.size());
    EXPECT_EQ(heldLevels(*back), c.levels);
    EXPECT_TRUE(sameTrie(*root, *back));
  }
}

TYPED_TEST(Payload4D, RandomTriesRoundTrip) {
  RandomTrieOptions opt;
  opt.max_present = 4;
  for (uint64_t seed = 1; seed <= 4; ++seed) checkRandomRoundTrip<TypeParam>(seed, opt);
  opt.max_present = 6;
  // The largest count needs 31 bits, the widest value a signed 32-bit count can hold.
  opt.max_leaf_count = (1u << 31) - 1;  // wide count blocks
  checkRandomRoundTrip<TypeParam>(77, opt);
}

TYPED_TEST(Payload4D, WithoutChildrenWritesTheRootRecordAlone) { checkRootAlone<TypeParam>(); }

TYPED_TEST(Payload4D, CutDamagedOrMalformedPayloadGivesNullRoot) { checkCutTable<TypeParam>(); }

// ---- Level functions, as the merge calls them -------------------------------------------------------------------

TEST(Payload4DxP, LevelChainWritesAndReadsEachLevel) {
  auto l1 = makeZeroNode<Node1024_h3>();
  // The paths share slot 1 and split at level 2 into slots 2 and 7. Records start at 0 (l1), 130
  // (l2), 260 and 390 (l3 and leaf under 2), 520 and 650 (l3 and leaf under 7).
  addPath(*l1, {1, 2, 3, 4});
  addPath(*l1, {1, 7, 5, 6});
  std::vector<uint8_t> all;
  serializeNode1024_h3(*l1, all, true);
  // Node1024 (l1), Node1024 (l2), then per l2 slot a Node1024 (l3) and its Leaf1024.
  ASSERT_EQ(all.size(), 130u * 6);

  std::vector<uint8_t> alone;
  serializeNode1024_h3(*l1, alone, false);
  EXPECT_EQ(alone, std::vector<uint8_t>(all.begin(), all.begin() + 130));

  size_t pos = 0;
  auto back = deserialize_4DxP_l1(all, pos, 4, true);
  ASSERT_TRUE(back);
  EXPECT_EQ(pos, all.size());
  EXPECT_TRUE(sameTrie(*l1, *back));

  // Depth 1 and the false flag are separate reasons to stop after the first record, so each is
  // tried with the other one permitting children.
  for (auto [depth, with_children] : {std::pair{1, true}, std::pair{4, false}}) {
    pos = 0;
    back = deserialize_4DxP_l1(all, pos, depth, with_children);
    ASSERT_TRUE(back);
    EXPECT_EQ(pos, 130u);
    EXPECT_FALSE(back->child[1]);
  }

  pos = 130;
  const auto l2 = deserialize_4DxP_l2(all, pos, 4, true);
  ASSERT_TRUE(l2);
  EXPECT_EQ(pos, all.size());
  EXPECT_TRUE(sameTrie(*l1->child[1], *l2));

  pos = 260;
  const auto l3 = deserialize_4DxP_l3(all, pos, 4, true);
  ASSERT_TRUE(l3);
  // Stops after its own leaf at 390 to 519; the next byte begins the l3 record under slot 7.
  EXPECT_EQ(pos, 520u);
  EXPECT_TRUE(sameTrie(*l1->child[1]->child[2], *l3));
  pos = 260;
  const auto l3_alone = deserialize_4DxP_l3(all, pos, 3, true);  // depth 3: its slots end the path
  ASSERT_TRUE(l3_alone);
  EXPECT_EQ(pos, 390u);
  EXPECT_FALSE(l3_alone->child[3]);
}

TEST(Payload4DxF, LevelChainWritesAndReadsEachLevel) {
  auto l1 = makeZeroNode<Node256_h3>();
  // Same shape as the precise chain with 34-byte records: l2 at 34, the first l3 at 68, its leaf
  // at 102 and the second l3 at 136.
  addPath(*l1, {1, 2, 3, 4});
  addPath(*l1, {1, 7, 5, 6});
  std::vector<uint8_t> all;
  serializeNode256_h3(*l1, all, true);
  ASSERT_EQ(all.size(), 34u * 6);

  std::vector<uint8_t> alone;
  serializeNode256_h3(*l1, alone, false);
  EXPECT_EQ(alone, std::vector<uint8_t>(all.begin(), all.begin() + 34));

  size_t pos = 0;
  auto back = deserialize_4DxF_l1(all, pos, 4, true);
  ASSERT_TRUE(back);
  EXPECT_EQ(pos, all.size());
  EXPECT_TRUE(sameTrie(*l1, *back));

  pos = 34;
  const auto l2 = deserialize_4DxF_l2(all, pos, 4, true);
  ASSERT_TRUE(l2);
  EXPECT_EQ(pos, all.size());
  EXPECT_TRUE(sameTrie(*l1->child[1], *l2));

  pos = 68;
  const auto l3 = deserialize_4DxF_l3(all, pos, 4, true);
  ASSERT_TRUE(l3);
  EXPECT_EQ(pos, 136u);
  EXPECT_TRUE(sameTrie(*l1->child[1]->child[2], *l3));
  pos = 68;
  // Here the flag ends the read at depth 4, where the precise test lowers the depth instead; both
  // leave the position right after the l3 record.
  const auto l3_alone = deserialize_4DxF_l3(all, pos, 4, false);
  ASSERT_TRUE(l3_alone);
  EXPECT_EQ(pos, 102u);
  EXPECT_FALSE(l3_alone->child[3]);
}

TEST(Payload4DxF, LevelReaderOnTruncatedInputGivesNoNode) {
  auto l1 = makeZeroNode<Node256_h3>();
  addPath(*l1, {1, 2, 3, 4});
  std::vector<uint8_t> all;
  serializeNode256_h3(*l1, all, true);
  const auto cut = prefix(all, all.size() - 34);  // ends right before the TrieNode16Level1 record
  LogCapture capture;
  size_t pos = 0;
  // Three complete records are read before the leaf is missed, and the null result must pass up
  // through l3 and l2. As the cut falls on a record border, the presence bits are what runs out,
  // so the message differs from a cut inside the counts.
  EXPECT_FALSE(deserialize_4DxF_l1(cut, pos, 4, true));
  EXPECT_EQ(capture.lines(),
            (std::vector<std::string>{"Buffer underflow when attempting to deserialize compact BooleanArray."}));
}
