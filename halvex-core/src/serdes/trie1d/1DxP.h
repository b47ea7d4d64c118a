#pragma once
// 1DxP payload: the TrieNode20 root, then per present slot its TrieNode20Level1 record directly followed by
// that node's TrieNode20Level2 leaves, then the end marker.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "serdes/NodeTypes.h"
#include "serdes/PayloadCursor.h"

// `with_children` false writes the node's record alone (and, for the root, no end marker).
void serialize_1DxP(const TrieNode20& root, std::vector<uint8_t>& out, bool with_children);
void serialize_1DxP_l1(const TrieNode20Level1& node, std::vector<uint8_t>& out, bool with_children);
void serialize_1DxP_l2(const TrieNode20Level2& leaf, std::vector<uint8_t>& out);

// Null on malformed or truncated input (logged); the root reader always reads the subtrees and the end marker.
// `fault`, when given, receives the first fatal error of a null result.
std::unique_ptr<TrieNode20> deserialize_1DxP(const std::vector<uint8_t>& buffer, size_t& position,
                                             halvex::core::serdes::PayloadFault* fault = nullptr);
std::unique_ptr<TrieNode20Level1> deserialize_1DxP_l1(const std::vector<uint8_t>& buffer, size_t& position,
                                                      bool with_children);
std::unique_ptr<TrieNode20Level2> deserialize_1DxP_l2(const std::vector<uint8_t>& buffer, size_t& position);
