#pragma once
// Trie node records of every configuration, as three templates over slot count and child type.
//
//   BranchNode<N, Child>  presence set, counts, owning children  (roots, Node*, TrieNode13/16/20, TrieNode20Level1)
//   LeafNode<N>           presence set, counts                    (Leaf1024, Leaf256, Leaf64)
//   CountLeaf<N>          counts only; present where non-zero     (CountLeaf1024, TrieNode13Level1, ...)
//
// Every record is owned by a unique_ptr. Generators create them zero-filled in the heap; payload readers make
// them in a NodePool (serdes/NodeMemory.h), which is why each type routes operator new and delete there.
// `kWeight` is what a generator adds to its trie size when it creates one.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>

#include "serdes/NodeMemory.h"

inline constexpr uint64_t kTrieSizeThreshold = 1073741824ull;

template <std::size_t N>
struct PresenceBits {
  static constexpr std::size_t kWords = (N + 63) / 64;
  uint64_t words[kWords];

  bool test(std::size_t i) const { return (words[i >> 6] >> (i & 63)) & 1u; }
  void set(std::size_t i) { words[i >> 6] |= uint64_t{1} << (i & 63); }
};

template <std::size_t N, class Child>
struct BranchNode {
  static constexpr std::size_t kSlots = N;
  static constexpr std::size_t kWords = PresenceBits<N>::kWords;
  static constexpr bool kHasPresence = true;
  static constexpr bool kHasChildren = true;
  static constexpr uint64_t kWeight = N * 8 + N * 4 + N / 8;
  using child_type = Child;

  PresenceBits<N> presence;
  uint32_t counts[N];
  std::unique_ptr<Child> child[N];

  ~BranchNode() {
    if constexpr (std::is_trivially_destructible_v<Child>) halvex::core::serdes::freeLeaves(child, N);
  }

  bool present(std::size_t i) const { return presence.test(i); }

  static void* operator new(std::size_t bytes) { return halvex::core::serdes::allocateHeapNode(bytes); }
  static void operator delete(void* node) noexcept { halvex::core::serdes::freeNode(node); }
};

template <std::size_t N>
struct LeafNode {
  static constexpr std::size_t kSlots = N;
  static constexpr std::size_t kWords = PresenceBits<N>::kWords;
  static constexpr bool kHasPresence = true;
  static constexpr bool kHasChildren = false;
  static constexpr uint64_t kWeight = N * 4 + N / 8;
  using child_type = void;

  PresenceBits<N> presence;
  uint32_t counts[N];

  bool present(std::size_t i) const { return presence.test(i); }

  static void* operator new(std::size_t bytes) { return halvex::core::serdes::allocateHeapNode(bytes); }
  static void operator delete(void* node) noexcept { halvex::core::serdes::freeNode(node); }
};

template <std::size_t N>
struct CountLeaf {
  static constexpr std::size_t kSlots = N;
  static constexpr std::size_t kWords = PresenceBits<N>::kWords;
  static constexpr bool kHasPresence = false;
  static constexpr bool kHasChildren = false;
  static constexpr uint64_t kWeight = N * 4;
  using child_type = void;

  uint32_t counts[N];

  bool present(std::size_t i) const { return counts[i] != 0; }

  static void* operator new(std::size_t bytes) { return halvex::core::serdes::allocateHeapNode(bytes); }
  static void operator delete(void* node) noexcept { halvex::core::serdes::freeNode(node); }
};

namespace halvex::core::serdes {

// Count one row through slot i, keeping presence and count together.
template <class NodeT>
inline void bumpSlot(NodeT& node, std::size_t i) {
  if constexpr (NodeT::kHasPresence) node.presence.set(i);
  ++node.counts[i];
}

// A new zero-filled node.
template <class NodeT>
inline std::unique_ptr<NodeT> makeZeroNode() {
  return std::make_unique<NodeT>();
}

// The child under slot i, created (and weighed into trie_size) on first use.
template <class NodeT>
inline typename NodeT::child_type& childAt(NodeT& node, std::size_t i, uint64_t& trie_size) {
  auto& c = node.child[i];
  if (!c) {
    c = makeZeroNode<typename NodeT::child_type>();
    trie_size += NodeT::child_type::kWeight;
  }
  return *c;
}

}  // namespace halvex::core::serdes

// ---- Leaves and level records -------------------------------------------------------------------------------
using TrieNode13Level1 = CountLeaf<32>;
using TrieNode16Level1 = CountLeaf<256>;
using TrieNode20Level2 = CountLeaf<64>;
using CountLeaf1024 = CountLeaf<1024>;
using Leaf1024 = LeafNode<1024>;
using Leaf256 = LeafNode<256>;
using Leaf64 = LeafNode<64>;

using TrieNode13 = BranchNode<256, TrieNode13Level1>;
using TrieNode16 = BranchNode<256, TrieNode16Level1>;
using TrieNode20Level1 = BranchNode<64, TrieNode20Level2>;
using TrieNode20 = BranchNode<256, TrieNode20Level1>;

template <class Child> using Node1024 = BranchNode<1024, Child>;
template <class Child> using Node256 = BranchNode<256, Child>;
template <class Child> using Node64 = BranchNode<64, Child>;
template <class Child> using RootNode2D = BranchNode<64, Child>;
template <class Child> using RootNode3D = BranchNode<512, Child>;
template <class Child> using RootNode4D = BranchNode<4096, Child>;

// ---- Each configuration's levels, from level 1 down ----------------------------------------------------------
// 2DxP: Node1024 -> CountLeaf1024
using Node1024_2DxP = Node1024<CountLeaf1024>;
using Root2DxP = RootNode2D<Node1024_2DxP>;
// 2DxF: TrieNode16 -> TrieNode16Level1
using Root2DxF = RootNode2D<TrieNode16>;
// 3DxP / 4DxP share their lower Precise levels: Node1024 (h2) -> Node1024 (h1) -> Leaf1024
using Node1024_h1 = Node1024<Leaf1024>;
using Node1024_h2 = Node1024<Node1024_h1>;
using Node1024_h3 = Node1024<Node1024_h2>;
using Root3DxP = RootNode3D<Node1024_h2>;
using Root4DxP = RootNode4D<Node1024_h3>;
// 3DxF / 4DxF share their lower Fast levels: Node256 (h2) -> TrieNode16 -> TrieNode16Level1
using Node256_h2 = Node256<TrieNode16>;
using Node256_h3 = Node256<Node256_h2>;
using Root3DxF = RootNode3D<Node256_h2>;
using Root4DxF = RootNode4D<Node256_h3>;
// Compact Precise
using Root2DxPc = RootNode2D<TrieNode20>;
using Node64_3DxPc = Node64<Node64<Node64<Node64<Leaf64>>>>;
using Root3DxPc = RootNode3D<Node64_3DxPc>;
using Node256_4DxPc = Node256<Node256<Node256<Node256<Leaf256>>>>;
using Root4DxPc = RootNode4D<Node256_4DxPc>;
