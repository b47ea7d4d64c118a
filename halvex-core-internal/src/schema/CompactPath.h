#pragma once
// The path of one row below its root slot in the compact tries: level 1 is the root slot's child, created on
// first use, and each level takes the next chunk of the key from its top (widths W...). The last level ends the
// path; its record has no children. A missing child is created wherever the walk needs one, so a set presence
// bit never leads into a null child.

#include <cstdint>

#include "schema/detail/NodeOps.h"

namespace halvex::core::internal::schema {

using ::halvex::core::serdes::createChild;

template <int... W, class Root>
HALVEX_FORCEINLINE void countCompactPath(Root& root, uint32_t slot, uint64_t key, uint64_t& trie_size) {
  auto* level1 = root.child[slot].get();
  countKeyPath<W...>(level1 ? *level1 : createChild(root, slot, trie_size), key, trie_size);
}

}  // namespace halvex::core::internal::schema
