// Node memory: pooled nodes are freed one by one in any order, also after their pool is gone, and subtrees move
// freely between pooled and heap tries. Count blocks unpack the same whatever bytes follow them, and a record
// reads into zero-filled or reused node memory alike.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "serdes/Count.h"
#include "serdes/CountUnpack.h"
#include "serdes/NodeMemory.h"
#include "serdes/NodeTypes.h"
#include "serdes/PayloadCursor.h"

using ::halvex::core::serdes::bumpSlot;

namespace {

using halvex::core::serdes::NodePool;
using halvex::core::serdes::PayloadCursor;
using halvex::core::serdes::PayloadError;
using halvex::core::serdes::unpackCounts;
using Bytes = std::vector<uint8_t>;

TEST(NodePool, NodesAreNullChildrenAndFreedOneByOneInAnyOrder) {
  std::vector<std::unique_ptr<Leaf1024>> leaves;
  std::unique_ptr<Node1024_h1> branch;
  {
    NodePool pool;
    branch = pool.make<Node1024_h1>();
    // Enough leaves for heap chunks and, past them, chunks of pages.
    for (int i = 0; i < 1200; ++i) {
      leaves.push_back(pool.make<Leaf1024>());
      leaves.back()->counts[i % 1024] = static_cast<uint32_t>(i + 1);
    }
  }
  for (const auto& c : branch->child) EXPECT_EQ(c, nullptr);
  // Every node is its own memory.
  for (int i = 0; i < 1200; ++i) EXPECT_EQ(leaves[i]->counts[i % 1024], static_cast<uint32_t>(i + 1));
  std::mt19937 rng(3);
  while (!leaves.empty()) {
    const size_t k = rng() % leaves.size();
    leaves[k] = std::move(leaves.back());
    leaves.pop_back();
  }
}

TEST(NodePool, SubtreesMoveBetweenPooledAndHeapTries) {
  std::unique_ptr<Node1024_h1> pooled;
  {
    NodePool pool;
    pooled = pool.make<Node1024_h1>();
    pooled->child[7] = pool.make<Leaf1024>();
    pooled->child[7]->counts[3] = 9;
  }
  auto heap = std::make_unique<Node1024_h1>();
  heap->child[1] = std::make_unique<Leaf1024>();
  heap->child[1]->counts[2] = 4;
  // Swap one child each way, then free the tries in turn.
  std::swap(pooled->child[7], heap->child[1]);
  pooled.reset();
  EXPECT_EQ(heap->child[1]->counts[3], 9u);
  {
    NodePool pool;
    auto other = pool.make<Node1024_h1>();
    other->child[0] = std::move(heap->child[1]);
  }
  heap.reset();
}

// The reference: one bit after the other.
std::vector<uint32_t> unpackBitByBit(const Bytes& block, int width, size_t count) {
  std::vector<uint32_t> out(count);
  for (size_t i = 0; i < count; ++i)
    for (int b = 0; b < width; ++b) {
      const size_t bit = i * width + b;
      out[i] |= static_cast<uint32_t>((block[bit / 8] >> (bit % 8)) & 1u) << b;
    }
  return out;
}

TEST(CountUnpack, EveryWidthAndLengthWithOrWithoutBytesBehind) {
  std::mt19937_64 rng(11);
  for (int w = 1; w <= 32; ++w) {
    for (size_t count : {size_t{1}, size_t{7}, size_t{8}, size_t{9}, size_t{63}, size_t{64}, size_t{200}}) {
      Bytes block((count * w + 7) / 8);
      for (auto& b : block) b = static_cast<uint8_t>(rng());
      const auto expected = unpackBitByBit(block, w, count);
      for (size_t behind : {size_t{0}, size_t{3}, size_t{64}}) {
        Bytes buffer = block;
        buffer.insert(buffer.end(), behind, 0xA5);
        std::vector<uint32_t> out(count);
        const bool zero = unpackCounts(w, buffer.data(), buffer.size(), count, out.data());
        EXPECT_EQ(out, expected) << "width " << w << ", " << count << " values, " << behind << " behind";
        bool expected_zero = false;
        for (uint32_t v : expected) expected_zero |= v == 0;
        EXPECT_EQ(zero, expected_zero);
      }
    }
  }
}

// One record with full, partial and empty presence words, read into a node whose memory is zero-filled, and
// into one full of old counts.
TEST(PayloadCursor, RecordReadsAlikeIntoZeroedAndReusedNodes) {
  std::mt19937_64 rng(5);
  Leaf1024 source{};
  for (size_t i = 0; i < 1024; ++i) {
    const size_t word = i / 64;
    const bool present = word < 3 ? true : word < 9 ? rng() % 3 == 0 : word < 12 ? (i % 64 == 63) : false;
    if (!present) continue;
    bumpSlot(source, i);
    source.counts[i] += static_cast<uint32_t>(rng() % 5000);
  }
  Bytes bytes;
  for (uint64_t w : source.presence.words)
    for (int k = 0; k < 8; ++k) bytes.push_back(static_cast<uint8_t>(w >> (8 * k)));
  const Bytes counts = serializeCounts(source.counts, 1024);
  bytes.insert(bytes.end(), counts.begin(), counts.end());
  for (bool zeroed : {true, false}) {
    SCOPED_TRACE(zeroed ? "zeroed" : "reused");
    auto node = std::make_unique<Leaf1024>();
    if (!zeroed)
      for (auto& c : node->counts) c = 0xDEADBEEF;
    PayloadCursor cursor(bytes, 0);
    ASSERT_EQ(cursor.readRecord(*node, zeroed), PayloadError::kNone);
    EXPECT_EQ(cursor.position(), bytes.size());
    for (size_t i = 0; i < 1024; ++i) ASSERT_EQ(node->counts[i], source.counts[i]) << i;
    for (size_t k = 0; k < 16; ++k) EXPECT_EQ(node->presence.words[k], source.presence.words[k]);
  }
}

}  // namespace
