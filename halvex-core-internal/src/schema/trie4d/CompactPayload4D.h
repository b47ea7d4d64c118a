#pragma once
// 4DxPc payload: the RootNode4D record, then below each present root slot its 256-slot levels (Node256 at
// levels 1 to 4, Leaf256 at level 5; shorter paths end at an inner Node256 without children), depth first,
// then the end marker. The writers only read the trie.

#include <cstdint>
#include <type_traits>
#include <vector>

#include "serdes/NodeTypes.h"

// The Node256 of each level, from the one above the Leaf256 up to level 1 (Node256_4DxPc).
using Node256_4DxPc_l4 = Node256<Leaf256>;
using Node256_4DxPc_l3 = Node256<Node256_4DxPc_l4>;
using Node256_4DxPc_l2 = Node256<Node256_4DxPc_l3>;
static_assert(std::is_same_v<Node256_4DxPc, Node256<Node256_4DxPc_l2>>, "4DxPc level 1");

// Root record; with `with_children` also every subtree and the end marker.
void serialize_4DxPc(const Root4DxPc& root, std::vector<uint8_t>& out, bool with_children);
// A level's record; with `with_children` also the records of every child it holds.
void serialize_4DxPc_l1(const Node256_4DxPc& node, std::vector<uint8_t>& out, bool with_children);
void serialize_4DxPc_l2(const Node256_4DxPc_l2& node, std::vector<uint8_t>& out, bool with_children);
void serialize_4DxPc_l3(const Node256_4DxPc_l3& node, std::vector<uint8_t>& out, bool with_children);
void serialize_4DxPc_l4(const Node256_4DxPc_l4& node, std::vector<uint8_t>& out, bool with_children);
void serialize_4DxPc_l5(const Leaf256& leaf, std::vector<uint8_t>& out);
