#pragma once
// 4DxF payload: RootNode4D, then per present root slot up to four Fast levels
// (Node256, Node256, TrieNode16, TrieNode16Level1), then the end marker.  Level 2 is written by
// serializeNode256_h2 (serdes/trie3d/3DxF.h) and level 4 is read by deserializeTrieNode16Level1.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "serdes/NodeTypes.h"
#include "serdes/PayloadCursor.h"

// Root record; with `with_children` also every subtree and the end marker.
void serialize_4DxF(const Root4DxF& root, std::vector<uint8_t>& out, bool with_children);
// A Node256 above the Node256_h2 level (4DxF level 1).
void serializeNode256_h3(const Node256_h3& node, std::vector<uint8_t>& out, bool with_children);

// Null when a record cannot be read or the end marker is missing.
// `fault`, when given, receives the first fatal error of a null result.
std::unique_ptr<Root4DxF> deserialize_4DxF(const std::vector<uint8_t>& buffer, size_t& position,
                                           halvex::core::serdes::PayloadFault* fault = nullptr);
// Level readers: `depth` is the number of levels under the root slot; the node at that level ends the path.
std::unique_ptr<Node256_h3> deserialize_4DxF_l1(const std::vector<uint8_t>& buffer, size_t& position, int depth,
                                                bool with_children);
std::unique_ptr<Node256_h2> deserialize_4DxF_l2(const std::vector<uint8_t>& buffer, size_t& position, int depth,
                                                bool with_children);
std::unique_ptr<TrieNode16> deserialize_4DxF_l3(const std::vector<uint8_t>& buffer, size_t& position, int depth,
                                                bool with_children);
