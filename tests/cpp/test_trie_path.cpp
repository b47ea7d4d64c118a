// Trie-path walks: forEachBin visits exactly the stored bins in (slot, key) order, lookupKeyPath finds each of
// them and nothing else, addKeyPath stores what lookupKeyPath reads.

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <algorithm>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "BruteForce.h"
#include "TriePaths.h"
#include "registry/ConfigTable.h"
#include "serdes/TriePath.h"

using ::halvex::core::serdes::kTrieDims;
using ::halvex::core::serdes::pathDepth;
using ::halvex::core::serdes::chainLevels;
using ::halvex::core::serdes::addKeyPath;
using ::halvex::core::serdes::lookupPath;
using ::halvex::core::serdes::lookupKeyPath;
using ::halvex::core::serdes::forEachBin;
using ::halvex::core::serdes::makeZeroNode;

namespace {

using halvex::core::registry::ConfigRow;
using Bin = std::tuple<uint32_t, uint64_t, uint32_t>;  // slot, key, count

// Bins of a trie by the flattened reference walk: every path that ends where its root slot says it ends.
template <class Root>
std::vector<Bin> referenceBins(const Root& root, const std::vector<int>& widths) {
  constexpr int kDims = kTrieDims<Root>;
  std::vector<Bin> bins;
  for (const auto& [path, count] : bruteforce::flatten(root).paths) {
    const std::size_t first = kDims == 1 ? 0 : 1;
    const std::size_t levels = kDims == 1 ? widths.size() : static_cast<std::size_t>(pathDepth<kDims>(path[0]));
    if (path.size() != first + levels) continue;
    uint64_t key = 0;
    for (std::size_t i = first; i < path.size(); ++i) key = (key << widths[i - first]) | path[i];
    bins.emplace_back(kDims == 1 ? 0 : path[0], key, static_cast<uint32_t>(count));
  }
  return bins;
}

template <class Root>
std::vector<Bin> visitedBins(const Root& root) {
  std::vector<Bin> bins;
  forEachBin(root, [&bins](uint32_t slot, uint64_t key, uint32_t count) { bins.emplace_back(slot, key, count); });
  return bins;
}

template <class Root>
uint32_t lookup(const Root& root, uint32_t slot, uint64_t key) {
  if constexpr (kTrieDims<Root> == 1) {
    (void)slot;
    return lookupPath(root, key, chainLevels<Root>());
  } else {
    return lookupKeyPath(root, slot, key);
  }
}

// Visited bins equal the reference, in ascending order, and each is found by lookup; the neighbouring key in
// the same last-level node reads 0 unless it is stored too.
template <class Root>
void checkWalks(const Root& root, const std::vector<int>& widths) {
  const auto bins = visitedBins(root);
  EXPECT_EQ(bins, referenceBins(root, widths));
  EXPECT_TRUE(std::is_sorted(bins.begin(), bins.end()));
  std::map<std::pair<uint32_t, uint64_t>, uint32_t> stored;
  for (const auto& [slot, key, count] : bins) stored[{slot, key}] = count;
  for (const auto& [slot, key, count] : bins) {
    EXPECT_EQ(lookup(root, slot, key), count);
    const bool keyed = kTrieDims<Root> == 1 || pathDepth<kTrieDims<Root>>(slot) > 0;  // else the slot's count
    if (keyed && !stored.count({slot, key ^ 1})) EXPECT_EQ(lookup(root, slot, key ^ 1), 0u);
  }
}

template <uint8_t Wire>
void checkGenerated(const std::vector<int>& widths) {
  using Row = ConfigRow<Wire>;
  SCOPED_TRACE(Row::kName);
  std::vector<std::vector<double>> columns;
  for (int d = 0; d < Row::kDims; ++d) columns.push_back(bruteforce::sampleColumn<double>(4000, Wire * 8 + d));
  std::vector<QuenArray> views;
  for (const auto& c : columns) views.push_back(bruteforce::view(c));
  std::vector<uint8_t> buffer;
  if constexpr (Row::kDims == 1) buffer = Row::generate(views[0], true);
  if constexpr (Row::kDims == 2) buffer = Row::generate(views[0], views[1], true);
  if constexpr (Row::kDims == 3) buffer = Row::generate(views[0], views[1], views[2], true);
  if constexpr (Row::kDims == 4) buffer = Row::generate(views[0], views[1], views[2], views[3], true);
  const auto root = bruteforce::readTrie<typename Row::Root>(buffer);
  ASSERT_TRUE(root);
  checkWalks(*root, widths);
}

TEST(TriePath, GeneratedTriesOfEveryConfigurationWalkTheirBins) {
  checkGenerated<0x00>({8, 5});
  checkGenerated<0x01>({8, 8});
  checkGenerated<0x02>({8, 6, 6});
  checkGenerated<0x10>({8, 8});
  checkGenerated<0x11>({10, 10});
  checkGenerated<0x20>({8, 8, 8});
  checkGenerated<0x21>({10, 10, 10});
  checkGenerated<0x30>({8, 8, 8, 8});
  checkGenerated<0x31>({10, 10, 10, 10});
}

// Four dimensions, hand-built: a path of every depth, including the all-special slot.
template <class Root>
void checkHandBuilt4D(int width) {
  auto root = makeZeroNode<Root>();
  for (uint32_t mask = 0; mask < 16; ++mask) {
    std::vector<std::size_t> path = {payload_test::slotForMask<4>(mask)};
    for (int k = 0; k < popcount64(mask); ++k) path.push_back(static_cast<std::size_t>(3 + 50 * k + mask));
    for (uint32_t n = 0; n <= mask; ++n) payload_test::addPath(*root, path);
  }
  checkWalks(*root, std::vector<int>(4, width));
}

TEST(TriePath, FourDimensionalTriesWalkEveryDepth) {
  checkHandBuilt4D<Root4DxP>(10);
  checkHandBuilt4D<Root4DxF>(8);
}

TEST(TriePath, EmptyTrieHasNoBins) {
  EXPECT_TRUE(visitedBins(*makeZeroNode<TrieNode20>()).empty());
  EXPECT_TRUE(visitedBins(*makeZeroNode<Root3DxP>()).empty());
  EXPECT_EQ(lookupKeyPath(*makeZeroNode<Root2DxP>(), 63, 5), 0u);
  EXPECT_EQ(lookupKeyPath(*makeZeroNode<Root2DxP>(), 4096, 5), 0u);  // slot past the root
}

// addKeyPath with n rows, read back by lookupKeyPath along the same widths; untouched keys stay 0.
TEST(TriePath, AddedKeysAreLookedUpWithTheirCounts) {
  auto root = makeZeroNode<TrieNode20>();
  uint64_t size = 0;
  const std::vector<std::pair<uint64_t, uint32_t>> rows = {{0, 1}, {0xFFFFF, 7}, {0x12345, 3}, {0x12345, 4}};
  for (const auto& [key, n] : rows) addKeyPath<8, 6, 6>(*root, key, n, size);
  EXPECT_EQ(size, TrieNode20Level1::kWeight * 3 + TrieNode20Level2::kWeight * 3);
  EXPECT_EQ((lookupKeyPath<8, 6, 6>(*root, 0)), 1u);
  EXPECT_EQ((lookupKeyPath<8, 6, 6>(*root, 0xFFFFF)), 7u);
  EXPECT_EQ((lookupKeyPath<8, 6, 6>(*root, 0x12345)), 7u);
  EXPECT_EQ((lookupKeyPath<8, 6, 6>(*root, 0x12346)), 0u);
  EXPECT_EQ((lookupKeyPath<8, 6, 6>(*root, 0x40000)), 0u);
}

}  // namespace
