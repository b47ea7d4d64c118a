#pragma once
// The count of one key in a one-dimensional trie, read at its leaf; a slot that is absent on the way, or present
// without its child, counts 0.

#include <cstdint>

#include "serdes/NodeTypes.h"
#include "serdes/TriePath.h"

namespace halvex::query::shared {

using ::halvex::core::serdes::lookupKeyPath;
using ::halvex::core::serdes::forEachBin;

inline uint32_t keyCount(const TrieNode13& root, uint64_t key) { return lookupKeyPath<8, 5>(root, key); }
inline uint32_t keyCount(const TrieNode16& root, uint64_t key) { return lookupKeyPath<8, 8>(root, key); }
inline uint32_t keyCount(const TrieNode20& root, uint64_t key) { return lookupKeyPath<8, 6, 6>(root, key); }

// Sum of every leaf count of a one-dimensional trie, without wrapping.
template <class Root>
uint64_t leafTotal(const Root& root) {
  uint64_t total = 0;
  forEachBin(root, [&total](uint32_t, uint64_t, uint32_t count) { total += count; });
  return total;
}

}  // namespace halvex::query::shared
