#pragma once
// 3DxF payload: RootNode3D, then per present root slot up to three Fast levels
// (Node256, TrieNode16, TrieNode16Level1), then the end marker.  serializeNode256_h2 also serves 4DxF.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "serdes/NodeTypes.h"
#include "serdes/PayloadCursor.h"

// Root record; with `with_children` also every subtree and the end marker.
void serialize_3DxF(const Root3DxF& root, std::vector<uint8_t>& out, bool with_children);
// A Node256 above the TrieNode16 level (3DxF level 1, 4DxF level 2).
void serializeNode256_h2(const Node256_h2& node, std::vector<uint8_t>& out, bool with_children);

// Null when a record cannot be read or the end marker is missing.
// `fault`, when given, receives the first fatal error of a null result.
std::unique_ptr<Root3DxF> deserialize_3DxF(const std::vector<uint8_t>& buffer, size_t& position,
                                           halvex::core::serdes::PayloadFault* fault = nullptr);
// Level readers: `depth` is the number of levels under the root slot; the node at that level ends the path.
// Level 3 is read by deserializeTrieNode16Level1.
std::unique_ptr<Node256_h2> deserialize_3DxF_l1(const std::vector<uint8_t>& buffer, size_t& position, int depth,
                                                bool with_children);
std::unique_ptr<TrieNode16> deserialize_3DxF_l2(const std::vector<uint8_t>& buffer, size_t& position, int depth,
                                                bool with_children);
