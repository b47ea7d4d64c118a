#pragma once
// Whole-payload writer and reader of a public configuration, by root type, for the fuzz target and its seeds.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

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

}  // namespace halvex_fuzz
