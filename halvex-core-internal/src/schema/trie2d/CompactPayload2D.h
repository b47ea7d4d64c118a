#pragma once
// 2DxPc payload: the RootNode2D record, then below each present root slot its TrieNode20 subtree (TrieNode20,
// TrieNode20Level1, TrieNode20Level2; a one-value path ends at the TrieNode20Level1), depth first, then the end
// marker. The writers only read the trie.

#include <cstdint>
#include <vector>

#include "serdes/NodeTypes.h"

// Root record, every subtree and the end marker.
void serialize_2DxPc(const Root2DxPc& root, std::vector<uint8_t>& out);
// A level with the records of every child it holds.
void serialize_2DxPc_l1(const TrieNode20& node, std::vector<uint8_t>& out);
void serialize_2DxPc_l2(const TrieNode20Level1& node, std::vector<uint8_t>& out);
// Presence built from the non-zero counts.
void serialize_2DxPc_l3(const TrieNode20Level2& leaf, std::vector<uint8_t>& out);
