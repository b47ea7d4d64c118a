#pragma once
// 4DxP payload: RootNode4D, then per present root slot up to four Precise levels
// (Node1024, Node1024, Node1024, Leaf1024), then the end marker.  Levels 2 to 4 are written by the 3DxP level
// writers and level 4 is read by deserializeLeaf1024 (serdes/trie3d/3DxP.h).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "serdes/NodeTypes.h"
#include "serdes/PayloadCursor.h"

// Root record; with `with_children` also every subtree and the end marker.
void serialize_4DxP(const Root4DxP& root, std::vector<uint8_t>& out, bool with_children);
// A Node1024 above three Precise levels (4DxP level 1).
void serializeNode1024_h3(const Node1024_h3& node, std::vector<uint8_t>& out, bool with_children);

// Null when a record cannot be read or the end marker is missing.
// `fault`, when given, receives the first fatal error of a null result.
std::unique_ptr<Root4DxP> deserialize_4DxP(const std::vector<uint8_t>& buffer, size_t& position,
                                           halvex::core::serdes::PayloadFault* fault = nullptr);
// Level readers: `depth` is the number of levels under the root slot; the node at that level ends the path.
std::unique_ptr<Node1024_h3> deserialize_4DxP_l1(const std::vector<uint8_t>& buffer, size_t& position, int depth,
                                                 bool with_children);
std::unique_ptr<Node1024_h2> deserialize_4DxP_l2(const std::vector<uint8_t>& buffer, size_t& position, int depth,
                                                 bool with_children);
std::unique_ptr<Node1024_h1> deserialize_4DxP_l3(const std::vector<uint8_t>& buffer, size_t& position, int depth,
                                                 bool with_children);
