#pragma once
// 3DxPc payload: the RootNode3D record, then below each present root slot its 64-slot levels (Node64 at levels
// 1 to 4, Leaf64 at level 5; shorter paths end at an inner Node64 without children), depth first, then the end
// marker. The writers only read the trie.

#include <cstdint>
#include <type_traits>
#include <vector>

#include "serdes/NodeTypes.h"

// The Node64 of each level, from the one above the Leaf64 up to level 1 (Node64_3DxPc).
using Node64_3DxPc_l4 = Node64<Leaf64>;
using Node64_3DxPc_l3 = Node64<Node64_3DxPc_l4>;
using Node64_3DxPc_l2 = Node64<Node64_3DxPc_l3>;
static_assert(std::is_same_v<Node64_3DxPc, Node64<Node64_3DxPc_l2>>, "3DxPc level 1");

// Root record, every subtree and the end marker.
void serialize_3DxPc(const Root3DxPc& root, std::vector<uint8_t>& out);
// A level with the records of every child it holds.
void serialize_3DxPc_l1(const Node64_3DxPc& node, std::vector<uint8_t>& out);
void serialize_3DxPc_l2(const Node64_3DxPc_l2& node, std::vector<uint8_t>& out);
void serialize_3DxPc_l3(const Node64_3DxPc_l3& node, std::vector<uint8_t>& out);
void serialize_3DxPc_l4(const Node64_3DxPc_l4& node, std::vector<uint8_t>& out);
void serialize_3DxPc_l5(const Leaf64& leaf, std::vector<uint8_t>& out);
