#pragma once
// 1DxT payload: the TrieNode13 root, the TrieNode13Level1 leaf of each present slot, the end marker.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "serdes/NodeTypes.h"
#include "serdes/PayloadCursor.h"

// `with_children` false writes the root record alone, without end marker.
void serialize_1DxT(const TrieNode13& root, std::vector<uint8_t>& out, bool with_children);
void serialize_1DxT_l1(const TrieNode13Level1& leaf, std::vector<uint8_t>& out);

// Null on malformed or truncated input (logged). `with_children` false reads the root record alone. `fault`,
// when given, receives the first fatal error of a null result.
std::unique_ptr<TrieNode13> deserialize_1DxT(const std::vector<uint8_t>& buffer, size_t& position,
                                             bool with_children, halvex::core::serdes::PayloadFault* fault = nullptr);
std::unique_ptr<TrieNode13Level1> deserialize_1DxT_l1(const std::vector<uint8_t>& buffer, size_t& position);
