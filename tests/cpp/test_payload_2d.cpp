// Two-dimensional payloads: exact bytes, round trips, and every truncation / damage of a small payload.

#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "LogCapture.h"
#include "PayloadTestUtil.h"
#include "common/ValueCodec.h"
#include "serdes/Bits.h"
#include "serdes/trie2d/2DxF.h"
#include "serdes/trie2d/2DxP.h"

using ::halvex::core::serdes::bumpSlot;
using ::halvex::core::serdes::makeZeroNode;

using namespace payload_test;
using Bytes = std::vector<uint8_t>;

namespace {

const Bytes kEnd = {0xFF, 0xFF, 0xFF, 0xFF};
const Bytes kOne = {0x01, 0x01};  // Count block of a single count 1

// Root slots by class pair (dimension 1 high): both special, only dimension 1 regular, both regular.
constexpr size_t kNanInf = 0 * 8 + 1;     // NaN, +inf
constexpr size_t kNanNan = 0;             // NaN, NaN
constexpr size_t kRegNan = 2 * 8 + 0;     // positive >= 1, NaN   (mask 2)
constexpr size_t kRegReg = 2 * 8 + 3;     // positive >= 1, positive < 1 (mask 3)

auto write2DxP = [](const Root2DxP& r, Bytes& out) { serialize_2DxP(r, out, true); };
auto read2DxP = [](const Bytes& b, size_t& p) { return deserialize_2DxP(b, p); };
auto write2DxF = [](const Root2DxF& r, Bytes& out) { serialize_2DxF(r, out, true); };
auto read2DxF = [](const Bytes& b, size_t& p) { return deserialize_2DxF(b, p); };

int levelsBelow(size_t slot) { return popcount64(regularMask2D(static_cast<uint32_t>(slot))); }

// Slot 0: no levels (count 4). Slot 16: one level, slots 5 (2) and hi (1). Slot 19: two levels, slots 0 (1) and
// hi - 1 (2), leaves: under 0 slot 9, under hi - 1 slots 1 and hi. hi is the last slot of the level-1 node.
template <class RootT>
std::unique_ptr<RootT> fixture() {
  using L1 = typename RootT::child_type;
  using L2 = typename L1::child_type;
  constexpr size_t hi = L1::kSlots - 1;
  auto root = makeZeroNode<RootT>();
  put(*root, kNanNan, 4);
  put(*root, kRegNan, 3);
  put(*root, kRegReg, 3);
  auto& a = root->child[kRegNan] = makeZeroNode<L1>();
  put(*a, 5, 2);
  put(*a, hi, 1);
  auto& b = root->child[kRegReg] = makeZeroNode<L1>();
  put(*b, 0, 1);
  put(*b, hi - 1, 2);
  b->child[0] = makeZeroNode<L2>();
  put(*b->child[0], 9, 1);
  b->child[hi - 1] = makeZeroNode<L2>();
  put(*b->child[hi - 1], 1, 1);
  put(*b->child[hi - 1], hi, 1);
  return root;
}

// The fixture's table: the 2-D readers do not test the position before a record, so every cut inside the tree
// is the primitive's line alone and a null root; a cut in the end marker keeps the whole root.
std::vector<PrefixCase> fixtureTable(const std::string& func, size_t words) {
  const std::string eofLine = func + "|End of file marker not found";
  const size_t l1a = recordSize(1, 3, 3);
  const size_t l1b = l1a + recordSize(words, 2, 2);
  const size_t leaf0 = l1b + recordSize(words, 2, 2);
  const size_t leaf1 = leaf0 + recordSize(words, 1, 1);
  const size_t end = leaf1 + recordSize(words, 2, 1);
  std::vector<PrefixCase> t{{0, 0, false, {kBoolUnderflow}}};
  appendCases(t, cutsInsideRecord(0, 1, 3, 3));
  t.push_back({l1a, l1a, false, {kBoolUnderflow}});  // slot 0 (both special) reads nothing, slot 16 fails
  appendCases(t, cutsInsideRecord(l1a, words, 2, 2));
  t.push_back({l1b, l1b, false, {kBoolUnderflow}});
  appendCases(t, cutsInsideRecord(l1b, words, 2, 2));
  t.push_back({leaf0, leaf0, false, {kBoolUnderflow}});
  appendCases(t, cutsInsideRecord(leaf0, words, 1, 1));
  t.push_back({leaf1, leaf1, false, {kBoolUnderflow}});
  appendCases(t, cutsInsideRecord(leaf1, words, 2, 1));
  t.push_back({end, end + 3, true, {kEndInsufficient, eofLine}});
  t.push_back({kDamagedEnd, 0, true, {kEndWrong, eofLine}});
  return t;
}

}  // namespace

TEST(Payload2D, HandBuiltTriesHaveTheirExactBytes) {
  // Zero rows: 13 bytes in both configurations.
  Bytes empty(8, 0);
  append(empty, {0x01});
  append(empty, kEnd);
  // One row, both values special: only the root record.
  Bytes special = presenceBytes(1, {kNanInf});
  append(special, kOne);
  append(special, kEnd);
  // One 2DxP row with one regular value (code 517), then with two (codes 517, 3).
  Bytes p1 = presenceBytes(1, {kRegNan});
  append(p1, kOne);
  append(p1, presenceBytes(16, {517}));
  append(p1, kOne);
  append(p1, kEnd);
  Bytes p2 = presenceBytes(1, {kRegReg});
  append(p2, kOne);
  append(p2, presenceBytes(16, {517}));
  append(p2, kOne);
  append(p2, presenceBytes(16, {3}));
  append(p2, kOne);
  append(p2, kEnd);
  // The same for 2DxF (codes 77, 200).
  Bytes f1 = presenceBytes(1, {kRegNan});
  append(f1, kOne);
  append(f1, presenceBytes(4, {77}));
  append(f1, kOne);
  append(f1, kEnd);
  Bytes f2 = presenceBytes(1, {kRegReg});
  append(f2, kOne);
  append(f2, presenceBytes(4, {77}));
  append(f2, kOne);
  append(f2, presenceBytes(4, {200}));
  append(f2, kOne);
  append(f2, kEnd);

  Root2DxP pSpecial{}, pOne{}, pTwo{};
  bumpSlot(pSpecial, kNanInf);
  bumpSlot(pOne, kRegNan);
  bumpSlot(*(pOne.child[kRegNan] = makeZeroNode<Node1024_2DxP>()), 517);
  bumpSlot(pTwo, kRegReg);
  auto& pl1 = pTwo.child[kRegReg] = makeZeroNode<Node1024_2DxP>();
  bumpSlot(*pl1, 517);
  bumpSlot(*(pl1->child[517] = makeZeroNode<CountLeaf1024>()), 3);

  Root2DxF fSpecial{}, fOne{}, fTwo{};
  bumpSlot(fSpecial, kNanInf);
  bumpSlot(fOne, kRegNan);
  bumpSlot(*(fOne.child[kRegNan] = makeZeroNode<TrieNode16>()), 77);
  bumpSlot(fTwo, kRegReg);
  auto& fl1 = fTwo.child[kRegReg] = makeZeroNode<TrieNode16>();
  bumpSlot(*fl1, 77);
  bumpSlot(*(fl1->child[77] = makeZeroNode<TrieNode16Level1>()), 200);

  struct Case {
    const char* name;
    std::function<void(Bytes&)> write;
    const Bytes& expected;
    size_t size;
  };
  const Case cases[] = {
      {"2DxP empty", [](Bytes& o) { serialize_2DxP(Root2DxP{}, o, true); }, empty, 13},
      {"2DxF empty", [](Bytes& o) { serialize_2DxF(Root2DxF{}, o, true); }, empty, 13},
      {"2DxP special", [&](Bytes& o) { serialize_2DxP(pSpecial, o, true); }, special, 14},
      {"2DxF special", [&](Bytes& o) { serialize_2DxF(fSpecial, o, true); }, special, 14},
      {"2DxP one regular", [&](Bytes& o) { serialize_2DxP(pOne, o, true); }, p1, 144},
      {"2DxP two regular", [&](Bytes& o) { serialize_2DxP(pTwo, o, true); }, p2, 274},
      {"2DxF one regular", [&](Bytes& o) { serialize_2DxF(fOne, o, true); }, f1, 48},
      {"2DxF two regular", [&](Bytes& o) { serialize_2DxF(fTwo, o, true); }, f2, 82},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes out;
    c.write(out);
    EXPECT_EQ(out.size(), c.size);
    EXPECT_EQ(out, c.expected);
  }
  for (const auto* root : {&pSpecial, &pOne, &pTwo}) expectRoundTrip(*root, write2DxP, read2DxP);
  for (const auto* root : {&fSpecial, &fOne, &fTwo}) expectRoundTrip(*root, write2DxF, read2DxF);
}

TEST(Payload2D, LevelFunctionsOnTheirOwn) {
  const auto p = fixture<Root2DxP>();
  const auto f = fixture<Root2DxF>();

  Bytes rootOnly;
  serialize_2DxP(*p, rootOnly, false);
  EXPECT_EQ(rootOnly.size(), recordSize(1, 3, 3));  // no children, no end marker
  rootOnly.clear();
  serialize_2DxF(*f, rootOnly, false);
  EXPECT_EQ(rootOnly.size(), recordSize(1, 3, 3));

  // A level-1 node with its leaves, read back with and without them.
  Bytes l1;
  serialize_2DxP_l1(*p->child[kRegReg], l1, true);
  size_t pos = 0;
  EXPECT_FALSE(deserialize_2DxP_l1(l1, pos, 0, true));  // mask 0 reads nothing
  EXPECT_EQ(pos, 0u);
  auto whole = deserialize_2DxP_l1(l1, pos, 3, true);
  ASSERT_TRUE(whole);
  EXPECT_EQ(pos, l1.size());
  EXPECT_TRUE(sameTrie(*whole, *p->child[kRegReg]));
  pos = 0;
  auto alone = deserialize_2DxP_l1(l1, pos, 3, false);
  ASSERT_TRUE(alone);
  EXPECT_EQ(pos, recordSize(16, 2, 2));
  EXPECT_FALSE(alone->child[0]);
  pos = 0;
  EXPECT_TRUE(deserialize_2DxP_l1(l1, pos, 1, true));  // one regular value: the record alone
  EXPECT_EQ(pos, recordSize(16, 2, 2));

  Bytes t16;
  serializeTrieNode16(*f->child[kRegReg], t16, true);
  pos = 0;
  auto depth2 = deserialize_2DxF_l1(t16, pos, 2, true);
  ASSERT_TRUE(depth2);
  EXPECT_EQ(pos, t16.size());
  EXPECT_TRUE(sameTrie(*depth2, *f->child[kRegReg]));
  pos = 0;
  auto depth1 = deserialize_2DxF_l1(t16, pos, 1, true);
  ASSERT_TRUE(depth1);
  EXPECT_EQ(pos, recordSize(4, 2, 2));
  EXPECT_FALSE(depth1->child[0]);
  t16.clear();
  serializeTrieNode16(*f->child[kRegReg], t16, false);
  EXPECT_EQ(t16.size(), recordSize(4, 2, 2));
}

TEST(Payload2D, RandomTriesRoundTrip) {
  const RandomTrieOptions options[] = {
      {1, 3, 5, 64},                 // sparse levels, any number of root slots
      {1, 40, 1000, 0},
      {1, 1024, 3, 2},               // full level-1 nodes and leaves under few root slots
      {1, 6, (1u << 31) - 1, 0},     // widest counts
  };
  std::mt19937_64 rng(77);
  for (const auto& opt : options) {
    for (int round = 0; round < 4; ++round) {
      SCOPED_TRACE("round " + std::to_string(round) + ", max_present " + std::to_string(opt.max_present));
      expectRoundTrip(*randomRoot<Root2DxP>(rng, levelsBelow, opt), write2DxP, read2DxP);
      expectRoundTrip(*randomRoot<Root2DxF>(rng, levelsBelow, opt), write2DxF, read2DxF);
    }
  }
}

TEST(Payload2D, CorruptedPayloadsStayInsideTheBuffer) {
  std::mt19937_64 rng(32);
  const RandomTrieOptions opt{1, 6, 70000, 12};
  Bytes p, f;
  serialize_2DxP(*randomRoot<Root2DxP>(rng, levelsBelow, opt), p, true);
  serialize_2DxF(*randomRoot<Root2DxF>(rng, levelsBelow, opt), f, true);
  readCorruptedCopies(p, read2DxP, rng);
  readCorruptedCopies(f, read2DxF, rng);
}

TEST(Payload2D, PrecisePrefixesAndDamagedEndMarker) {
  const auto root = fixture<Root2DxP>();
  Bytes payload;
  serialize_2DxP(*root, payload, true);
  ASSERT_EQ(payload.size(), 535u);
  checkPrefixTable(payload, *root, read2DxP, fixtureTable("deserialize_2DxP", 16));
}

TEST(Payload2D, FastPrefixesAndDamagedEndMarker) {
  const auto root = fixture<Root2DxF>();
  Bytes payload;
  serialize_2DxF(*root, payload, true);
  ASSERT_EQ(payload.size(), 151u);
  checkPrefixTable(payload, *root, read2DxF, fixtureTable("deserialize_2DxF", 4));
}

// An empty root needs no count values, so a payload cut right after its presence word still keeps the root.
TEST(Payload2D, EmptyRootPrefixes) {
  Bytes payload;
  serialize_2DxP(Root2DxP{}, payload, true);
  for (const std::string func : {"deserialize_2DxP", "deserialize_2DxF"}) {
    SCOPED_TRACE(func);
    const std::string eofLine = func + "|End of file marker not found";
    const std::vector<PrefixCase> table{
        {0, 7, false, {kBoolUnderflow}},
        {8, 8, true, {kCountsAtEnd, kEndInsufficient, eofLine}},
        {9, 12, true, {kEndInsufficient, eofLine}},
        {kDamagedEnd, 0, true, {kEndWrong, eofLine}},
    };
    if (func == "deserialize_2DxP")
      checkPrefixTable(payload, Root2DxP{}, read2DxP, table);
    else
      checkPrefixTable(payload, Root2DxF{}, read2DxF, table);
  }
}

// Records that break the presence/count invariant fail like a node cut short: a null root.
TEST(Payload2D, MalformedRecordsFailLikeTruncation) {
  const std::string zeroCount = "readNodeRecord|Present slot with zero count in node record.";
  Bytes precise, fast;
  serialize_2DxP(*fixture<Root2DxP>(), precise, true);
  serialize_2DxF(*fixture<Root2DxF>(), fast, true);
  const size_t l1b = recordSize(1, 3, 3) + recordSize(16, 2, 2);
  const size_t leafP = l1b + recordSize(16, 2, 2);
  const size_t leafF = recordSize(1, 3, 3) + 2 * recordSize(4, 2, 2);

  using Read = std::function<bool(const Bytes&)>;
  const Read readP = [](const Bytes& b) { size_t p = 0; return deserialize_2DxP(b, p) != nullptr; };
  const Read readF = [](const Bytes& b) { size_t p = 0; return deserialize_2DxF(b, p) != nullptr; };
  struct Case {
    const char* name;
    const Bytes& payload;
    const Read& read;
    size_t offset;  // a packed-count byte that is cleared
  };
  const Case cases[] = {
      {"2DxP root", precise, readP, 9},           // counts 4, 3, 3 at width 3: the first is 0
      {"2DxP level 1", precise, readP, l1b + 129},
      {"2DxP leaf", precise, readP, leafP + 129},
      {"2DxF root", fast, readF, 9},
      {"2DxF leaf", fast, readF, leafF + 33},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes bytes = c.payload;
    bytes[c.offset] = 0x00;
    LogCapture capture(halvex::core::common::coreLogger(), "%!|%v");
    EXPECT_FALSE(c.read(bytes));
    EXPECT_EQ(capture.lines(), std::vector<std::string>{zeroCount});
  }
}
