#pragma once
// The small valid tries of the seed corpus and of the merge target's good buffers: for each public
// configuration a few rows along fixed slot paths. Variant 1 shares some paths with variant 0 whole, one in part
// (same upper levels, another last slot) and has one of its own; variant 2 (kBig) is variant 0 with the counts
// along one path at 2^31, so that its sums reach the 32-bit limit.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "TriePaths.h"
#include "serdes/NodeTypes.h"
#include "serdes/TriePath.h"

namespace halvex_fuzz {

inline constexpr int kBig = 2;
inline constexpr uint32_t kBigCount = 0x80000000u;

// One dimension: keys along the chain below the root (slots below 32 fit every level).
template <class RootT>
std::unique_ptr<RootT> seedRoot1D(int variant) {
  constexpr std::size_t kLevels = halvex::core::serdes::chainLevels<RootT>() - 1;
  auto root = halvex::core::serdes::makeZeroNode<RootT>();
  const auto add = [&root](std::size_t key, std::size_t last_shift) {
    std::vector<std::size_t> path = {key};
    for (std::size_t k = 0; k < kLevels; ++k) path.push_back((key + 5 * k) % 32);
    path.back() = (path.back() + last_shift) % 32;
    payload_test::addPath(*root, path);
  };
  if (variant != 1) {
    for (std::size_t key : {3u, 7u, 200u}) {
      add(key, 0);
      add(key, 0);
    }
  } else {
    add(7, 0);
    add(90, 0);
    add(3, 1);
  }
  const std::vector<std::size_t> ones(kLevels + 1, 1);
  payload_test::addPath(*root, ones);
  if (variant == kBig) payload_test::setCounts(*root, ones, 0, kBigCount);
  return root;
}

// Two to four dimensions: a row per mask of one, two and every regular value (the last twice with different
// last chunks) and one with every value special.
template <class RootT, std::size_t D>
std::unique_ptr<RootT> seedRootND(int variant) {
  constexpr uint32_t kAll = (1u << D) - 1;
  auto root = halvex::core::serdes::makeZeroNode<RootT>();
  const auto add = [&root](uint32_t mask, std::size_t last_shift) {
    std::vector<std::size_t> path = {payload_test::slotForMask<D>(mask)};
    for (int k = 0; k < __builtin_popcount(mask); ++k) path.push_back(static_cast<std::size_t>(9 + 11 * k));
    if (path.size() > 1) path.back() += last_shift;
    payload_test::addPath(*root, path);
    return path;
  };
  if (variant != 1) {
    for (uint32_t mask : {0u, 1u, 3u, kAll, kAll}) {
      const auto path = add(mask, 0);
      if (mask == kAll) add(mask, 1);
      if (variant == kBig && mask == 1) payload_test::setCounts(*root, path, 0, kBigCount);
    }
  } else {
    add(0, 0);
    add(2, 0);
    add(kAll, 2);
  }
  return root;
}

// The seed trie of a readable configuration row.
template <class Row>
std::unique_ptr<typename Row::Root> seedRoot(int variant) {
  if constexpr (Row::kDims == 1)
    return seedRoot1D<typename Row::Root>(variant);
  else
    return seedRootND<typename Row::Root, Row::kDims>(variant);
}

}  // namespace halvex_fuzz
