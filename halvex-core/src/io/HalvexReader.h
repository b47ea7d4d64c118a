#pragma once
// HalvexReader: a complete buffer parsed into its header, its configuration's dimensions and key width, and the
// rebuilt trie of one of the nine public configurations.

#include <cstdint>
#include <memory>
#include <variant>
#include <vector>

#include "common/Header.h"
#include "registry/ConfigTable.h"
#include "serdes/NodeTypes.h"
#include "serdes/PayloadCursor.h"

namespace halvex::core::io {

// Empty, or the owning root of a public configuration: alternative Row::kAlternative of the table's readable
// rows, in configuration-byte order.
using HalvexType = registry::TrieVariant;

class HalvexReader {
 public:
  HalvexReader() = default;
  HalvexReader(HalvexReader&&) noexcept = default;
  HalvexReader& operator=(HalvexReader&&) noexcept = default;
  HalvexReader(const HalvexReader&) = delete;
  HalvexReader& operator=(const HalvexReader&) = delete;

  // Parses the header and rebuilds the trie. Header failures throw std::runtime_error and leave the reader as it
  // was; a compact configuration is logged and refused with std::runtime_error "Unsupported Halvex format".
  // A payload that cannot be rebuilt leaves the configuration's alternative with a null root (logged, no throw).
  void read(const std::vector<uint8_t>& buffer);

  int32_t getDims() const { return dims_; }
  int32_t getBitLength() const { return bit_length_; }
  const common::HalvexHeader& getHeader() const { return header_; }

  // Moves the trie out; the reader keeps the same alternative with a null root.
  HalvexType takeTrie() { return std::move(trie_); }

  // Why the last read left a null root (the first fatal payload error and its offset); kNone otherwise.
  const serdes::PayloadFault& payloadFault() const { return payload_fault_; }

 private:
  int32_t dims_ = 0;
  int32_t bit_length_ = 0;
  common::HalvexHeader header_;
  HalvexType trie_;
  serdes::PayloadFault payload_fault_;
};

}  // namespace halvex::core::io
