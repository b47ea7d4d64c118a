#pragma once
// Walks along the key paths of an in-memory trie: one piece of code for generators, queries, bin listing and
// merge.
//
// A key is cut into levels from its most significant end; each level takes log2(slots) bits of its node type
// (TrieNode13: 8, TrieNode13Level1: 5, Node1024: 10, ...). In one dimension the key starts at the root; in two
// to four dimensions the root slot holds the row's classes and the key starts one level below it, with one
// level per regular value of the slot (pathDepth).
//
//   addKeyPath<8, 5>(root13, key, n, trie_size);          // count n rows of a 13-bit key, creating nodes
//   lookupKeyPath<8, 5>(root13, key);                     // count stored for the key, 0 when absent
//   lookupKeyPath(root3DxP, slot, key);                   // the same below a root slot, depth from the slot
//   forEachBin(root, [](uint32_t slot, uint64_t key, uint32_t count) { ... });
//
// forEachBin visits every stored bin in ascending (slot, key) order: the count at the end of each path. In one
// dimension `slot` is 0 and `key` the whole key. In two to four dimensions `slot` is the root slot and `key`
// the codes of the path's levels concatenated from the top (pathDepth(slot) codes; 0 for a slot whose values
// are all special, whose count is the root slot's own). Nothing allocates; a missing child ends its path.

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "common/Compiler.h"
#include "common/ValueCodec.h"
#include "registry/ConfigTable.h"
#include "serdes/Bits.h"
#include "serdes/NodeTypes.h"

namespace halvex::core::serdes {

// ---- Geometry -------------------------------------------------------------------------------------------------

// Index bits of a node type: log2 of its slot count.
template <class NodeT>
inline constexpr int kSlotBits = NodeT::kSlots == 1024 ? 10
                                 : NodeT::kSlots == 512 ? 9
                                 : NodeT::kSlots == 256 ? 8
                                 : NodeT::kSlots == 64  ? 6
                                 : NodeT::kSlots == 32  ? 5
                                                        : 12;

// Number of dimensions of a public root type (its readable row); 0 for any other type.
template <class Root>
inline constexpr int kTrieDims = halvex::core::registry::dimsOfRoot<Root>();

// Levels below a root slot of a two- to four-dimensional trie: one per regular value of the slot.
template <int Dims>
constexpr int pathDepth(uint32_t slot) noexcept {
  return popcount64(halvex::codec_detail::regularMask<Dims>(slot));
}

// Key bits taken by `levels` levels starting at node type NodeT.
template <class NodeT>
constexpr int pathBits(int levels) noexcept {
  if (levels <= 0) return 0;
  if constexpr (NodeT::kHasChildren) return kSlotBits<NodeT> + pathBits<typename NodeT::child_type>(levels - 1);
  return kSlotBits<NodeT>;
}

// Levels of the chain that starts at node type NodeT, the node itself included.
template <class NodeT>
constexpr int chainLevels() noexcept {
  if constexpr (NodeT::kHasChildren) return 1 + chainLevels<typename NodeT::child_type>();
  return 1;
}

// ---- Adding -----------------------------------------------------------------------------------------------------

// childAt kept out of line: node creation is the rare path, and without it the per-row walk inlines.
template <class NodeT>
HALVEX_NOINLINE typename NodeT::child_type& createChild(NodeT& node, std::size_t i, uint64_t& trie_size) {
  return childAt(node, i, trie_size);
}

// Adds n rows of `key` along its path from `node`: the first level takes the top W bits of the key, each
// following level the next width of Rest. Missing children are created and weighed into trie_size. The last
// level ends the path whatever its record type.
template <int W, int... Rest, class NodeT>
HALVEX_FORCEINLINE void addKeyPath(NodeT& node, uint64_t key, uint32_t n, uint64_t& trie_size) {
  constexpr int kBelow = (0 + ... + Rest);
  const auto slot = static_cast<std::size_t>((key >> kBelow) & ((uint64_t{1} << W) - 1));
  if constexpr (NodeT::kHasPresence) node.presence.set(slot);
  node.counts[slot] += n;
  if constexpr (sizeof...(Rest) > 0) {
    auto* child = node.child[slot].get();
    addKeyPath<Rest...>(child ? *child : createChild(node, slot, trie_size), key, n, trie_size);
  }
}

// ---- Looking up -------------------------------------------------------------------------------------------------

// Count stored at the end of `key`'s path of `levels` levels from `node` (widths from the node types; key bits
// above the path are ignored); 0 when a slot on the way is absent.
template <class NodeT>
uint32_t lookupPath(const NodeT& node, uint64_t key, int levels) noexcept {
  const int below = pathBits<NodeT>(levels) - kSlotBits<NodeT>;
  const auto slot = static_cast<std::size_t>((key >> below) & (NodeT::kSlots - 1));
  if (!node.present(slot)) return 0;
  if (levels <= 1) return node.counts[slot];
  if constexpr (NodeT::kHasChildren) {
    const auto* child = node.child[slot].get();
    return child ? lookupPath(*child, key, levels - 1) : 0;
  }
  return 0;
}

// Count of `key` along fixed widths W, Rest... from `node`, as addKeyPath<W, Rest...> stored it.
template <int W, int... Rest, class NodeT>
uint32_t lookupKeyPath(const NodeT& node, uint64_t key) noexcept {
  static_assert(W == kSlotBits<NodeT>, "the first width is the node's index width");
  return lookupPath(node, key, 1 + static_cast<int>(sizeof...(Rest)));
}

// Count of `key` below root slot `slot` of a two- to four-dimensional trie (the slot's own count when all its
// values are special).
template <class Root>
uint32_t lookupKeyPath(const Root& root, uint32_t slot, uint64_t key) noexcept {
  static_assert(kTrieDims<Root> > 1, "a two- to four-dimensional root");
  if (slot >= Root::kSlots || !root.present(slot)) return 0;
  const int depth = pathDepth<kTrieDims<Root>>(slot);
  if (depth == 0) return root.counts[slot];
  const auto* child = root.child[slot].get();
  return child ? lookupPath(*child, key, depth) : 0;
}

// ---- Visiting every bin -----------------------------------------------------------------------------------------

// Calls f(i) for every present slot of `node` in ascending order.
template <class NodeT, class F>
HALVEX_FORCEINLINE void forEachPresent(const NodeT& node, F&& f) {
  if constexpr (NodeT::kHasPresence) {
    for (std::size_t w = 0; w < NodeT::kWords; ++w) {
      for (uint64_t bits = node.presence.words[w]; bits != 0; bits &= bits - 1)
        f(w * 64 + static_cast<std::size_t>(ctz64(bits)));
    }
  } else {
    for (std::size_t i = 0; i < NodeT::kSlots; ++i)
      if (node.counts[i] != 0) f(i);
  }
}

// The bins of the `levels` levels from `node`, keys prefixed by `prefix`.
template <class NodeT, class Visitor>
void forEachPathBin(const NodeT& node, int levels, uint32_t slot, uint64_t prefix, Visitor& visit) {
  forEachPresent(node, [&](std::size_t i) {
    const uint64_t key = (prefix << kSlotBits<NodeT>) | i;
    if (levels <= 1) {
      visit(slot, key, node.counts[i]);
    } else if constexpr (NodeT::kHasChildren) {
      if (const auto* child = node.child[i].get()) forEachPathBin(*child, levels - 1, slot, key, visit);
    }
  });
}

// Every stored bin of a public trie; see the top of this file.
template <class Root, class Visitor>
void forEachBin(const Root& root, Visitor&& visit) {
  static_assert(kTrieDims<Root> > 0, "a public root type");
  if constexpr (kTrieDims<Root> == 1) {
    forEachPathBin(root, chainLevels<Root>(), 0, 0, visit);
  } else {
    forEachPresent(root, [&](std::size_t s) {
      const auto slot = static_cast<uint32_t>(s);
      const int depth = pathDepth<kTrieDims<Root>>(slot);
      if (depth == 0) {
        visit(slot, uint64_t{0}, root.counts[s]);
      } else if (const auto* child = root.child[s].get()) {
        forEachPathBin(*child, depth, slot, 0, visit);
      }
    });
  }
}

}  // namespace halvex::core::serdes
