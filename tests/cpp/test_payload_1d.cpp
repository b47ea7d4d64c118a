// One-dimensional payloads: exact bytes, round trips, and every truncation / damage of a small payload.

#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "LogCapture.h"
#include "PayloadTestUtil.h"
#include "serdes/trie1d/1DxF.h"
#include "serdes/trie1d/1DxP.h"
#include "serdes/trie1d/1DxT.h"

using ::halvex::core::serdes::bumpSlot;
using ::halvex::core::serdes::makeZeroNode;

using namespace payload_test;
using Bytes = std::vector<uint8_t>;

namespace {

// Closes a payload written with its children; a record written alone does not carry it.
const Bytes kEnd = {0xFF, 0xFF, 0xFF, 0xFF};

// These wrappers bring the three formats to one shape, node and output for writing, buffer and
// position for reading, so that the shared helpers can drive them alike. The true flag asks for
// the whole payload, children and end marker included.
auto write1DxT = [](const TrieNode13& r, Bytes& out) { serialize_1DxT(r, out, true); };
auto read1DxT = [](const Bytes& b, size_t& p) { return deserialize_1DxT(b, p, true); };
auto write1DxF = [](const TrieNode16& r, Bytes& out) { serialize_1DxF(r, out, true); };
auto read1DxF = [](const Bytes& b, size_t& p) { return deserialize_1DxF(b, p); };
auto write1DxP = [](const TrieNode20& r, Bytes& out) { serialize_1DxP(r, out, true); };
auto read1DxP = [](const Bytes& b, size_t& p) { return deserialize_1DxP(b, p); };

// Expected when the data ends exactly where a child record should begin: the parent logs it before
// the child is read, so no child failure line follows from the same level.
std::string underflowChildren(const std::string& func) {
  return func + "|Buffer underflow when attempting to deserialize children.";
}
// Logged by the parent once a child has failed. Expected lines therefore run from the innermost
// failure outwards to the root.
std::string childFailed(const std::string& func, size_t slot) {
  return func + "|Deserialization of child node failed at index " + std::to_string(slot);
}
const std::string kP = "deserialize_1DxP";
const std::string kPl1 = "deserialize_1DxP_l1";
// The 1DxP reader adds this line of its own after the marker check has logged its reason; the
// other two readers do not.
const std::string kPEnd = kP + "|NODE DESERIALIZATION ERROR : End marker not found at expected position.";

// Root slots 3 (count 300) and 200 (count 2); leaf of 3: slot 5; leaf of 200: slots 0 and 31.
template <class RootT>
std::unique_ptr<RootT> twoLevelFixture() {
  auto root = makeZeroNode<RootT>();
  // The count 300 forces width 9, so the two root counts take 18 bits in three bytes and cross
  // byte borders. The leaf below holds just 1: the readers do not compare a count with the sum
  // beneath it.
  put(*root, 3, 300);
  put(*root, 200, 2);
  root->child[3] = makeZeroNode<typename RootT::child_type>();
  put(*root->child[3], 5, 1);
  root->child[200] = makeZeroNode<typename RootT::child_type>();
  put(*root->child[200], 0, 1);
  put(*root->child[200], 31, 1);
  return root;
}

// Root slots 10 (count 5) and 250 (count 1); level 1 of 10: slots 0 (3) and 63 (2), of 250: slot 20;
// leaves: under 10/0 slot 7 (3), under 10/63 slots 1 and 2, under 250/20 slot 40.
std::unique_ptr<TrieNode20> fixture1DxP() {
  auto root = makeZeroNode<TrieNode20>();
  put(*root, 10, 5);
  put(*root, 250, 1);
  // The reference is bound to the child pointer inside the root, so the root keeps ownership while
  // the subtree is filled in. Here the counts do add up: 5 is 3 + 2, and the leaves hold 3 and 1 +
  // 1.
  auto& a = root->child[10] = makeZeroNode<TrieNode20Level1>();
  put(*a, 0, 3);
  put(*a, 63, 2);
  a->child[0] = makeZeroNode<TrieNode20Level2>();
  put(*a->child[0], 7, 3);
  a->child[63] = makeZeroNode<TrieNode20Level2>();
  put(*a->child[63], 1, 1);
  put(*a->child[63], 2, 1);
  auto& b = root->child[250] = makeZeroNode<TrieNode20Level1>();
  put(*b, 20, 1);
  b->child[20] = makeZeroNode<TrieNode20Level2>();
  put(*b->child[20], 40, 1);
  return root;
}

// Prefix / damage table of the two-level fixture (1DxT and 1DxF differ only in leaf width and reader name).
std::vector<PrefixCase> twoLevelTable(const std::string& func, size_t leaf_words) {
  // A record takes 8 bytes per presence word, one width byte and the packed counts rounded up to
  // bytes: 32 + 1 + 3 = 36. With one-word leaves the next borders are 46 and 56, with four-word
  // leaves 70 and 104.
  const size_t leafA = recordSize(4, 2, 9);             // 36
  const size_t leafB = leafA + recordSize(leaf_words, 1, 1);
  const size_t end = leafB + recordSize(leaf_words, 2, 1);
  // The first two numbers are the shortest and longest prefix that give the same log lines.
  std::vector<PrefixCase> t{{0, 0, false, {kBoolUnderflow}}};
  appendCases(t, cutsInsideRecord(0, 4, 2, 9));
  t.push_back({leafA, leafA, false, {underflowChildren(func)}});
  // A cut inside the leaf makes the leaf's own read fail first, then the parent names the slot. A
  // cut on the border before it gives the children underflow alone.
  appendCases(t, cutsInsideRecord(leafA, leaf_words, 1, 1, {childFailed(func, 3)}));
  t.push_back({leafB, leafB, false, {underflowChildren(func)}});
  appendCases(t, cutsInsideRecord(leafB, leaf_words, 2, 1, {childFailed(func, 200)}));
  // With zero to three of the four marker bytes left, the tree itself is complete and just the
  // marker check fails.
  t.push_back({end, end + 3, false, {kEndInsufficient}});
  t.push_back({kDamagedEnd, 0, false, {kEndWrong}});
  return t;
}

}  // namespace

TEST(Payload1D, EmptyTrieIs37BytesInEveryConfiguration) {
  // An empty root has no children to write, so the payload is 32 presence bytes, the width byte
  // and the marker. The three roots have 256 slots alike, which makes their bytes identical.
  Bytes expected(32, 0);
  expected.push_back(0x01);
  append(expected, kEnd);

  Bytes t, f, p;
  serialize_1DxT(TrieNode13{}, t, true);
  serialize_1DxF(TrieNode16{}, f, true);
  serialize_1DxP(TrieNode20{}, p, true);
  EXPECT_EQ(t, expected);
  EXPECT_EQ(f, expected);
  EXPECT_EQ(p, expected);

  size_t pt = 0, pf = 0, pp = 0;
  auto rt = deserialize_1DxT(expected, pt, true);
  auto rf = deserialize_1DxF(expected, pf);
  auto rp = deserialize_1DxP(expected, pp);
  ASSERT_TRUE(rt && rf && rp);
  EXPECT_TRUE(sameTrie(*rt, TrieNode13{}));
  EXPECT_TRUE(sameTrie(*rf, TrieNode16{}));
  EXPECT_TRUE(sameTrie(*rp, TrieNode20{}));
  EXPECT_EQ(pt, 37u);
  EXPECT_EQ(pf, 37u);
  EXPECT_EQ(pp, 37u);
}

TEST(Payload1D, SingleTinyValueIs48Bytes) {
  // 4321 is 135 * 32 + 1. Root and leaf records take 34 and 10 bytes, and the marker brings the
  // total to 48.
  const uint32_t key = 4321;  // root slot 135, leaf slot 1
  TrieNode13 root{};
  bumpSlot(root, key >> 5);
  root.child[key >> 5] = makeZeroNode<TrieNode13Level1>();
  bumpSlot(*root.child[key >> 5], key & 31);

  Bytes expected = presenceBytes(4, {key >> 5});
  append(expected, {0x01, 0x01});
  append(expected, presenceBytes(1, {key & 31}));
  append(expected, {0x01, 0x01});
  append(expected, kEnd);

  Bytes out;
  serialize_1DxT(root, out, true);
  ASSERT_EQ(out.size(), 48u);
  EXPECT_EQ(out, expected);
  expectRoundTrip(root, write1DxT, read1DxT);
}

TEST(Payload1D, PreciseLevelOneIsFollowedByItsOwnLeaves) {
  // The order is depth first: root, level 1 of slot 10, its leaves 0 and 63, and only then level 1
  // of slot 250 with its leaf. Writing level by level would put the record of slot 250 before
  // those leaves.
  Bytes expected = presenceBytes(4, {10, 250});
  append(expected, {0x03, 0x0D});  // 5, 1 at width 3
  append(expected, presenceBytes(1, {0, 63}));
  append(expected, {0x02, 0x0B});  // 3, 2 at width 2
  append(expected, presenceBytes(1, {7}));
  append(expected, {0x02, 0x03});
  append(expected, presenceBytes(1, {1, 2}));
  append(expected, {0x01, 0x03});
  append(expected, presenceBytes(1, {20}));  // next root slot only after the leaves of the first
  append(expected, {0x01, 0x01});
  append(expected, presenceBytes(1, {40}));
  append(expected, {0x01, 0x01});
  append(expected, kEnd);

  Bytes out;
  serialize_1DxP(*fixture1DxP(), out, true);
  EXPECT_EQ(out, expected);
}

TEST(Payload1D, WithoutChildrenWritesAndReadsTheRecordAlone) {
  const auto t = twoLevelFixture<TrieNode13>();
  const auto f = twoLevelFixture<TrieNode16>();
  const auto p = fixture1DxP();
  Bytes bt, bf, bp, bl1;
  serialize_1DxT(*t, bt, false);
  serialize_1DxF(*f, bf, false);
  serialize_1DxP(*p, bp, false);
  serialize_1DxP_l1(*p->child[10], bl1, false);
  // The sizes match bare records, so the false flag drops the end marker along with the children.
  EXPECT_EQ(bt.size(), recordSize(4, 2, 9));
  EXPECT_EQ(bf.size(), recordSize(4, 2, 9));
  EXPECT_EQ(bp.size(), recordSize(4, 2, 3));
  EXPECT_EQ(bl1.size(), recordSize(1, 2, 2));

  // Reading the root record alone out of a whole payload stops after it.
  Bytes whole;
  serialize_1DxT(*t, whole, true);
  size_t pos = 0;
  auto root = deserialize_1DxT(whole, pos, false);
  ASSERT_TRUE(root);
  EXPECT_EQ(pos, bt.size());
  EXPECT_EQ(root->counts[3], 300u);
  // The root still counts slot 3 as present, but its child pointer stays null. Code that reads
  // without children must not follow a pointer on the strength of a count.
  EXPECT_FALSE(root->child[3]);

  pos = 0;
  auto l1 = deserialize_1DxP_l1(bl1, pos, false);
  ASSERT_TRUE(l1);
  EXPECT_EQ(pos, bl1.size());
  EXPECT_EQ(l1->counts[63], 2u);
  EXPECT_FALSE(l1->child[0]);
}

TEST(Payload1D, RandomTriesRoundTrip) {
  const RandomTrieOptions options[] = {
      {1, 3, 5, 0},                     // sparse, narrow counts
      {1, 256, 1000, 0},                // up to full nodes
      {1, 8, (1u << 31) - 1, 0},        // widest counts
  };
  // The fixed seed makes a failure repeatable. One generator runs through the rounds, so a new
  // option or an extra draw changes the tries that come after it.
  std::mt19937_64 rng(20240501);
  for (const auto& opt : options) {
    for (int round = 0; round < 4; ++round) {
      SCOPED_TRACE("round " + std::to_string(round) + ", max_present " + std::to_string(opt.max_present));
      expectRoundTrip(*randomTrie<TrieNode13>(rng, 1, opt), write1DxT, read1DxT);
      expectRoundTrip(*randomTrie<TrieNode16>(rng, 1, opt), write1DxF, read1DxF);
      // Depth 2 here because 1DxP has two levels below its root, the others one.
      expectRoundTrip(*randomTrie<TrieNode20>(rng, 2, opt), write1DxP, read1DxP);
    }
  }
}

TEST(Payload1D, CorruptedPayloadsStayInsideTheBuffer) {
  std::mt19937_64 rng(31);
  // Counts up to 70000 can need 17 bits, so packed values may span three bytes and damage can hit
  // widths, presence and counts alike.
  const RandomTrieOptions opt{1, 6, 70000, 0};
  Bytes t, f, p;
  serialize_1DxT(*randomTrie<TrieNode13>(rng, 1, opt), t, true);
  serialize_1DxF(*randomTrie<TrieNode16>(rng, 1, opt), f, true);
  serialize_1DxP(*randomTrie<TrieNode20>(rng, 2, opt), p, true);
  readCorruptedCopies(t, read1DxT, rng);
  readCorruptedCopies(f, read1DxF, rng);
  readCorruptedCopies(p, read1DxP, rng);
}

TEST(Payload1D, TinyPrefixesAndDamagedEndMarker) {
  const auto root = twoLevelFixture<TrieNode13>();
  Bytes payload;
  serialize_1DxT(*root, payload, true);
  // The table relies on fixed offsets, so the size is checked first: 36 + 10 + 10 + 4.
  ASSERT_EQ(payload.size(), 60u);
  checkPrefixTable(payload, *root, read1DxT, twoLevelTable("deserialize_1DxT", 1));
}

TEST(Payload1D, FastPrefixesAndDamagedEndMarker) {
  const auto root = twoLevelFixture<TrieNode16>();
  Bytes payload;
  serialize_1DxF(*root, payload, true);
  // The leaves have 256 slots and thus four presence words, so each takes 34 bytes instead of 10:
  // 36 + 34 + 34 + 4.
  ASSERT_EQ(payload.size(), 108u);
  checkPrefixTable(payload, *root, read1DxF, twoLevelTable("deserialize_1DxF", 4));
}

TEST(Payload1D, PrecisePrefixesAndDamagedEndMarker) {
  const auto root = fixture1DxP();
  Bytes payload;
  serialize_1DxP(*root, payload, true);
  // The root takes 34 bytes, the five records below it 10 each, and the marker 4. That puts the
  // record borders at 34, 44, 54, 64, 74 and 84, the offsets used below.
  ASSERT_EQ(payload.size(), 88u);
  std::vector<PrefixCase> t{{0, 0, false, {kBoolUnderflow}}};
  appendCases(t, cutsInsideRecord(0, 4, 2, 3));
  t.push_back({34, 34, false, {underflowChildren(kP)}});  // before the first level-1 record
  appendCases(t, cutsInsideRecord(34, 1, 2, 2, {childFailed(kP, 10)}));
  t.push_back({44, 44, false, {underflowChildren(kPl1), childFailed(kP, 10)}});  // before a leaf
  // A broken leaf is reported twice on the way out, by level 1 with the leaf slot and by the root
  // with its own slot.
  appendCases(t, cutsInsideRecord(44, 1, 1, 2, {childFailed(kPl1, 0), childFailed(kP, 10)}));
  t.push_back({54, 54, false, {underflowChildren(kPl1), childFailed(kP, 10)}});
  appendCases(t, cutsInsideRecord(54, 1, 2, 1, {childFailed(kPl1, 63), childFailed(kP, 10)}));
  // At 64 the subtree of slot 10 is complete, so it is the root that finds no data for its next
  // child. At 54 level 1 was still waiting for a leaf.
  t.push_back({64, 64, false, {underflowChildren(kP)}});
  appendCases(t, cutsInsideRecord(64, 1, 1, 1, {childFailed(kP, 250)}));
  t.push_back({74, 74, false, {underflowChildren(kPl1), childFailed(kP, 250)}});
  appendCases(t, cutsInsideRecord(74, 1, 1, 1, {childFailed(kPl1, 20), childFailed(kP, 250)}));
  t.push_back({84, 87, false, {kEndInsufficient, kPEnd}});
  t.push_back({kDamagedEnd, 0, false, {kEndWrong, kPEnd}});
  checkPrefixTable(payload, *root, read1DxP, t);
}

// Records that break the presence/count invariant fail like a truncated node.
TEST(Payload1D, MalformedRecordsFailLikeTruncation) {
  const std::string zeroCount = "readNodeRecord|Present slot with zero count in node record.";
  const std::string highBits = "readNodeRecord|Presence bits set beyond the node's slots.";
  Bytes tiny, fast, precise;
  serialize_1DxT(*twoLevelFixture<TrieNode13>(), tiny, true);
  serialize_1DxF(*twoLevelFixture<TrieNode16>(), fast, true);
  serialize_1DxP(*fixture1DxP(), precise, true);

  using Read = std::function<bool(const Bytes&)>;  // true when the reader gave a root
  const Read readT = [](const Bytes& b) { size_t p = 0; return deserialize_1DxT(b, p, true) != nullptr; };
  const Read readF = [](const Bytes& b) { size_t p = 0; return deserialize_1DxF(b, p) != nullptr; };
  const Read readP = [](const Bytes& b) { size_t p = 0; return deserialize_1DxP(b, p) != nullptr; };
  // The inner function is called after setByte has returned, so it must hold offset and value as
  // copies.
  auto setByte = [](size_t offset, uint8_t value) { return [=](Bytes& b) { b[offset] = value; }; };

  struct Case {
    const char* name;
    // Payload and reader are references to the locals above, which must outlive the table; several
    // cases share one payload.
    const Bytes& payload;
    const Read& read;
    std::function<void(Bytes&)> damage;
    std::vector<std::string> lines;
  };
  // In a one-word leaf the packed counts start at offset 9, behind eight presence bytes and the
  // width; in a four-word leaf at 33. For level 1, 0x0B holds 3 and 2, and 0x08 clears the 3 but
  // keeps the 2. A damaged root has no parent, so its case expects one line.
  const Case cases[] = {
      // leaf of root slot 3 starts at 36: its count byte made 0, or bit 40 of its presence word set
      {"1DxT leaf count 0", tiny, readT, setByte(36 + 9, 0x00), {zeroCount, childFailed("deserialize_1DxT", 3)}},
      {"1DxT leaf bit 40", tiny, readT, setByte(36 + 5, 0x01), {highBits, childFailed("deserialize_1DxT", 3)}},
      // root counts 300, 2 at width 9 in bytes 33..35: clearing bits 9..17 makes the second count 0
      {"1DxF root count 0", fast, readF, [](Bytes& b) { b[34] &= 0x01; b[35] = 0x00; }, {zeroCount}},
      {"1DxF leaf count 0", fast, readF, setByte(36 + 32 + 1, 0x00), {zeroCount, childFailed("deserialize_1DxF", 3)}},
      // level-1 node of root slot 10 at 34 (counts 3, 2 at width 2), its first leaf at 44 (count 3)
      {"1DxP level-1 count 0", precise, readP, setByte(34 + 9, 0x08), {zeroCount, childFailed(kP, 10)}},
      {"1DxP leaf count 0", precise, readP, setByte(44 + 9, 0x00),
       {zeroCount, childFailed(kPl1, 0), childFailed(kP, 10)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Damage goes into a copy, so later cases start from the intact payload.
    Bytes bytes = c.payload;
    c.damage(bytes);
    LogCapture capture(halvex::core::common::coreLogger(), "%!|%v");
    EXPECT_FALSE(c.read(bytes));
    EXPECT_EQ(capture.lines(), c.lines);
  }
}
