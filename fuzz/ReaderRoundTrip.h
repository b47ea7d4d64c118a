#pragma once
// Whole-payload writer and reader of a public configuration, by root type, and the complete buffer around a
// payload, for the fuzz targets and their seeds.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "common/Header.h"
#include "registry/ConfigTable.h"

namespace halvex_fuzz {

using Bytes = std::vector<uint8_t>;

// Subtrees and end marker of a root.
template <class RootT>
void writePayload(const RootT& root, Bytes& out) {
  halvex::core::registry::RowOfRoot<RootT>::write(root, out);
}

template <class RootT>
std::unique_ptr<RootT> readPayload(const Bytes& buffer, size_t& position) {
  return halvex::core::registry::RowOfRoot<RootT>::read(buffer, position);
}

// The six counters of makeHeader.
struct HeaderCounts {
  uint32_t trie = 0, pos_inf = 0, neg_inf = 0, pos_zero = 0, neg_zero = 0, nan = 0;
};

// A valid header of `wire` (length and CRC patched) before the `size` bytes at `payload`, whatever they hold.
inline Bytes withHeader(halvex::core::common::ConfigWire wire, const uint8_t* payload, size_t size,
                        const HeaderCounts& c = {}) {
  namespace common = halvex::core::common;
  Bytes out;
  common::writeHeader(
      common::makeHeader(wire, 0, c.trie, c.pos_inf, c.neg_inf, c.pos_zero, c.neg_zero, c.nan), out);
  out.insert(out.end(), payload, payload + size);
  common::patchHeader(out, size);
  return out;
}

inline Bytes withHeader(halvex::core::common::ConfigWire wire, const Bytes& payload, const HeaderCounts& c = {}) {
  return withHeader(wire, payload.data(), payload.size(), c);
}

}  // namespace halvex_fuzz
