#pragma once
// 1DxF payload: the TrieNode16 root, the TrieNode16Level1 leaf of each present slot, the end marker.
// The leaf writer and reader serve every Fast configuration.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "serdes/NodeTypes.h"
#include "serdes/PayloadCursor.h"

// `with_children` false writes the root record alone, without end marker.
void serialize_1DxF(const TrieNode16& root, std::vector<uint8_t>& out, bool with_children);
void serializeTrieNode16Level1(const TrieNode16Level1& leaf, std::vector<uint8_t>& out);

// Null on malformed or truncated input (logged); always reads the leaves and the end marker.
// `fault`, when given, receives the first fatal error of a null result.
std::unique_ptr<TrieNode16> deserialize_1DxF(const std::vector<uint8_t>& buffer, size_t& position,
                                             halvex::core::serdes::PayloadFault* fault = nullptr);
std::unique_ptr<TrieNode16Level1> deserializeTrieNode16Level1(const std::vector<uint8_t>& buffer, size_t& position);
