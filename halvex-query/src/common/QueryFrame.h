#pragma once
// What every one-dimensional query object holds, how it is built from a buffer, and the checks its methods share.

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "common/Header.h"
#include "histogram/Histogram.h"
#include "io/HalvexReader.h"

namespace halvex::query::common {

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

// The variant holds a root that is not null.
bool hasTrie(const core::io::HalvexType& trie);

// One dimension with a 13-, 16- or 20-bit key.
bool isOneDimensional(const QueryFrame& frame);

inline constexpr const char* kHistogramNotInitialized = "Histogram not initialized.";
inline constexpr const char* kTrieNotInitialized = "Trie node not initialized.";
inline constexpr const char* kUnsupportedDimensions = "Unsupported dimensions or bit length.";

// Calls fn with the one-dimensional root (TrieNode13, TrieNode16 or TrieNode20) of a frame that passed its checks.
template <class F>
decltype(auto) visitOneDimRoot(const QueryFrame& frame, F&& fn) {
  switch (frame.trie.index()) {
    case 1: return fn(*std::get<1>(frame.trie));
    case 2: return fn(*std::get<2>(frame.trie));
    case 3: return fn(*std::get<3>(frame.trie));
    default: throw std::runtime_error(kUnsupportedDimensions);
  }
}

}  // namespace halvex::query::common
