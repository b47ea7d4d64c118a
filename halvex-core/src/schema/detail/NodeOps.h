#pragma once
// Node operations of the generators: typed allocators, ownership moves, and counting one key down the levels
// of a path (addKeyPath, serdes/TriePath.h). All are built on the NodeTypes.h helpers (makeZeroNode, bumpSlot,
// childAt); the ones consumers share are in serdes/NodeAccess.h.

#include <cstdint>
#include <memory>
#include <utility>

#include "serdes/NodeAccess.h"
#include "serdes/NodeTypes.h"
#include "serdes/TriePath.h"

using ::halvex::core::serdes::addKeyPath;
using ::halvex::core::serdes::makeZeroNode;

// ---- Allocators and moves of the one- and two-dimensional tries ----------------------------------------------

// A zero-filled 256-slot one-dimensional root; TrieNode13, TrieNode16 and TrieNode20 share its layout.
template <class Root = TrieNode13>
inline std::unique_ptr<Root> makeTrieNode13() {
  static_assert(Root::kSlots == 256 && Root::kHasPresence && Root::kHasChildren, "a one-dimensional root");
  return makeZeroNode<Root>();
}

template <class Child>
inline std::unique_ptr<RootNode2D<Child>> makeRootNode2D() {
  return makeZeroNode<RootNode2D<Child>>();
}

inline std::unique_ptr<TrieNode16> makeTrieNode16() { return makeZeroNode<TrieNode16>(); }

// Moves source into target and leaves source empty; the node target held before (if any) is freed with its
// subtree, children from the highest slot down, then the node itself. Returns target.
template <class NodeT>
inline std::unique_ptr<NodeT>& assignNode(std::unique_ptr<NodeT>& target, std::unique_ptr<NodeT> source) {
  target = std::move(source);
  return target;
}

// A 2DxP level-one node (children CountLeaf1024).
inline std::unique_ptr<Node1024_2DxP>& assignNode1024Counts(std::unique_ptr<Node1024_2DxP>& target,
                                                            std::unique_ptr<Node1024_2DxP> source) {
  return assignNode(target, std::move(source));
}

// A 2DxF level-one node, or the TrieNode16 level of the 3DxF and 4DxF tries.
inline std::unique_ptr<TrieNode16>& assignTrieNode16(std::unique_ptr<TrieNode16>& target,
                                                     std::unique_ptr<TrieNode16> source) {
  return assignNode(target, std::move(source));
}

// A 4DxF level-one node (Node256 -> Node256 -> TrieNode16 -> TrieNode16Level1).
inline std::unique_ptr<Node256_h3>& assignNode256(std::unique_ptr<Node256_h3>& target,
                                                  std::unique_ptr<Node256_h3> source) {
  return assignNode(target, std::move(source));
}

// ---- Counting one key down a path -----------------------------------------------------------------------------

// Counts one row of `key` along its path.
//   countKeyPath<8, 5>(trieNode13, key13, size);   countKeyPath<10, 10>(node1024, key20, size);
template <int W, int... Rest, class NodeT>
HALVEX_FORCEINLINE void countKeyPath(NodeT& node, uint64_t key, uint64_t& trie_size) {
  addKeyPath<W, Rest...>(node, key, 1, trie_size);
}

// ---- Precise and Fast nodes of the three- and four-dimensional tries -----------------------------------------

inline std::unique_ptr<Leaf1024> makeLeaf1024() { return makeZeroNode<Leaf1024>(); }

// A Node1024 whose children are Leaf1024s (3DxP level 2, 4DxP level 3).
inline std::unique_ptr<Node1024_h1>& assignNode1024(std::unique_ptr<Node1024_h1>& target,
                                                    std::unique_ptr<Node1024_h1> source) {
  return assignNode(target, std::move(source));
}

// A Node1024 three levels above the leaves (4DxP level 1).
inline std::unique_ptr<Node1024_h3>& assignNode1024Branch(std::unique_ptr<Node1024_h3>& target,
                                                          std::unique_ptr<Node1024_h3> source) {
  return assignNode(target, std::move(source));
}

inline std::unique_ptr<Leaf1024>& assignLeaf1024(std::unique_ptr<Leaf1024>& target,
                                                 std::unique_ptr<Leaf1024> source) {
  return assignNode(target, std::move(source));
}

// A zero-filled 256-slot branch node: Node256_h2 (3DxF level 1, 4DxF level 2) or Node256_h3 (4DxF level 1).
template <class NodeT = Node256_h2>
inline std::unique_ptr<NodeT> makeNode256() {
  static_assert(NodeT::kSlots == 256 && NodeT::kHasChildren, "a 256-slot branch node");
  return makeZeroNode<NodeT>();
}
