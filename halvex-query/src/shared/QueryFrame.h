#pragma once
// What every one-dimensional query object holds, how it is built from a buffer, and the checks its methods share.

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

#include "common/Header.h"
#include "histogram/Histogram.h"
#include "io/HalvexReader.h"
#include "io/VisitTrie.h"
#include "serdes/NodeTypes.h"

namespace halvex::query::shared {

// MinMax and Percentile hold a separately allocated table, TopK and CDF one allocated with its control block.
enum class TableAllocation { Separate, Joint };

struct QueryFrame {
  int16_t dims = 0;
  int16_t bit_length = 0;
  core::io::HalvexType trie;
  std::shared_ptr<const meta::Histogram> histogram;
  core::common::HalvexHeader header;
};

// Reads the buffer with HalvexReader::read (its failures propagate) and builds the table for its key width.
QueryFrame buildQueryFrame(const std::vector<uint8_t>& buffer, TableAllocation allocation);

// One dimension with a 13-, 16- or 20-bit key.
bool isOneDimensional(const QueryFrame& frame);

inline constexpr const char* kHistogramNotInitialized = "Histogram not initialized.";
inline constexpr const char* kTrieNotInitialized = "Trie node not initialized.";
inline constexpr const char* kUnsupportedDimensions = "Unsupported dimensions or bit length.";

// Calls fn with the one-dimensional root (TrieNode13, TrieNode16 or TrieNode20) of a frame that passed its checks.
template <class F>
auto visitOneDimRoot(const QueryFrame& frame, F&& fn) {
  std::optional<decltype(fn(std::declval<const TrieNode13&>()))> result;
  core::io::visitTrie(frame.trie, [&](auto row, const auto& root) {
    if constexpr (decltype(row)::kDims == 1) result.emplace(fn(root));
  });
  if (!result) throw std::runtime_error(kUnsupportedDimensions);
  return std::move(*result);
}

}  // namespace halvex::query::shared
