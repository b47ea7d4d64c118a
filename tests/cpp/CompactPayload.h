#pragma once
// Test-side walk of a compact payload (2DxPc, 3DxPc, 4DxPc), which no component of the system reads back:
// the root record, then below each present root slot the records of as many levels as the slot's regular
// values need, depth first, then the end marker. The counts of every present slot are flattened into the
// brute-force form {root slot, level-1 slot, ...} -> count.
//
//   const auto walk = compact_test::walkBuffer(buffer, 3, levels3DxPc);
//   EXPECT_TRUE(walk.faults.empty());
//   EXPECT_EQ(walk.paths, bruteforce::countND(columns, bruteforce::kPrecise, true, cut3DxPc).paths);

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "BruteForce.h"
#include "serdes/Bits.h"
#include "serdes/BooleanArray.h"
#include "serdes/Count.h"

namespace compact_test {

// Slot counts of the levels under a root slot with n regular values, top first.
using LevelSlots = std::vector<std::size_t> (*)(std::size_t n);

struct Walk {
  bruteforce::PathCounts paths;
  std::vector<std::string> faults;  // records that cannot be read, zero counts, a missing or early end marker
};

namespace detail {

// One record of `slots` slots: its present slots and their counts in ascending order.
inline bool readRecord(const std::vector<uint8_t>& buffer, std::size_t& pos, std::size_t slots,
                       std::vector<std::pair<uint32_t, uint32_t>>& present) {
  const auto words = deserializeCompactBooleanArray(buffer, pos, slots / 64);
  if (words.size() != slots / 64) return false;
  std::vector<uint32_t> index;
  for (std::size_t s = 0; s < slots; ++s)
    if ((words[s / 64] >> (s % 64)) & 1u) index.push_back(static_cast<uint32_t>(s));
  const auto counts = deserializeCounts(buffer, pos, index.size());
  if (counts.size() != index.size()) return false;
  for (std::size_t i = 0; i < index.size(); ++i) present.emplace_back(index[i], counts[i]);
  return true;
}

inline void walkLevel(const std::vector<uint8_t>& buffer, std::size_t& pos, bruteforce::Path& prefix,
                      const std::vector<std::size_t>& levels, std::size_t k, Walk& walk) {
  std::vector<std::pair<uint32_t, uint32_t>> present;
  if (!readRecord(buffer, pos, levels[k], present)) {
    walk.faults.push_back("record not readable under " + bruteforce::pathText(prefix));
    return;
  }
  for (const auto& [slot, count] : present) {
    prefix.push_back(slot);
    if (count == 0) walk.faults.push_back("present without count at " + bruteforce::pathText(prefix));
    walk.paths[prefix] = count;
    if (k + 1 < levels.size()) walkLevel(buffer, pos, prefix, levels, k + 1, walk);
    prefix.pop_back();
  }
}

}  // namespace detail

// Walks the payload behind the 49-byte header of `buffer`.
inline Walk walkBuffer(const std::vector<uint8_t>& buffer, std::size_t dims, LevelSlots levels) {
  Walk walk;
  std::size_t pos = 49;
  std::vector<std::pair<uint32_t, uint32_t>> root;
  if (!detail::readRecord(buffer, pos, std::size_t{1} << (3 * dims), root)) {
    walk.faults.push_back("root record not readable");
    return walk;
  }
  for (const auto& [slot, count] : root) {
    bruteforce::Path prefix{slot};
    walk.paths[prefix] = count;
    const auto n = static_cast<std::size_t>(popcount64(bruteforce::regularMask(slot, dims)));
    if (n > 0) detail::walkLevel(buffer, pos, prefix, levels(n), 0, walk);
  }
  const std::vector<uint8_t> end(4, 0xFF);
  if (pos + 4 != buffer.size() || !std::equal(end.begin(), end.end(), buffer.begin() + static_cast<long>(pos)))
    walk.faults.push_back("end marker not where the payload ends (at " + std::to_string(pos) + " of " +
                          std::to_string(buffer.size()) + ")");
  return walk;
}

}  // namespace compact_test
