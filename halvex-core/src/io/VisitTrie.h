#pragma once
// visitTrie: the one switch from a rebuilt trie to its configuration row and typed root.
//
//   visitTrie(trie, [&](auto row, const auto& root) {
//     using Row = decltype(row);                  // ConfigRow of the trie's configuration
//     if constexpr (Row::kDims == 1) { ... }      // root is a const Row::Root&
//   });   // false, without a call, when the trie holds no root
//
// holdsRoot(trie) is the same test without a visitor.

#include <cstddef>
#include <iterator>
#include <variant>

#include "io/HalvexReader.h"
#include "registry/ConfigTable.h"

namespace halvex::core::io {

namespace visit_detail {

template <std::size_t I, class F>
bool visitFrom(const HalvexType& trie, F& f) {
  if constexpr (I == std::size(registry::kConfigWires)) {
    return false;
  } else {
    using Row = registry::ConfigRow<registry::kConfigWires[I]>;
    if constexpr (Row::kReadable) {
      if (trie.index() == Row::kAlternative) {
        const auto& root = std::get<Row::kAlternative>(trie);
        if (!root) return false;
        f(Row{}, static_cast<const typename Row::Root&>(*root));
        return true;
      }
    }
    return visitFrom<I + 1>(trie, f);
  }
}

}  // namespace visit_detail

// Calls f(row, root) for a trie that holds a root that is not null and returns true; false otherwise.
template <class F>
bool visitTrie(const HalvexType& trie, F&& f) {
  return visit_detail::visitFrom<0>(trie, f);
}

// The trie holds a root that is not null.
inline bool holdsRoot(const HalvexType& trie) {
  return visitTrie(trie, [](auto, const auto&) {});
}

}  // namespace halvex::core::io
