#pragma once
// 2DxF payload: the RootNode2D record; per present root slot with a regular value its TrieNode16 record,
// followed, when both values are regular, by the TrieNode16Level1 records of its present slots; then the end
// marker. serializeTrieNode16 also serves the three- and four-dimensional Fast payloads.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "serdes/NodeTypes.h"
#include "serdes/PayloadCursor.h"

// `with_children` false writes the node's record alone (and, for the root, no end marker).
void serialize_2DxF(const Root2DxF& root, std::vector<uint8_t>& out, bool with_children);
void serializeTrieNode16(const TrieNode16& node, std::vector<uint8_t>& out, bool with_children);

// Null only when the payload ends inside a node or a record is malformed; a missing end marker is logged and the
// root kept.
// `fault`, when given, receives the first fatal error of a null result.
std::unique_ptr<Root2DxF> deserialize_2DxF(const std::vector<uint8_t>& buffer, size_t& position,
                                           halvex::core::serdes::PayloadFault* fault = nullptr);
// `depth` 1: the record alone; 2 (with `with_children`): also the TrieNode16Level1 of each present slot.
std::unique_ptr<TrieNode16> deserialize_2DxF_l1(const std::vector<uint8_t>& buffer, size_t& position, int depth,
                                                bool with_children);
