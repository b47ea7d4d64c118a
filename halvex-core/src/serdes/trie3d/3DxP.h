#pragma once
// 3DxP payload: RootNode3D, then per present root slot up to three Precise levels
// (Node1024, Node1024, Leaf1024), then the end marker.  The lower Precise levels also serve 4DxP.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "serdes/NodeTypes.h"
#include "serdes/PayloadCursor.h"

// Root record; with `with_children` also every subtree and the end marker.
void serialize_3DxP(const Root3DxP& root, std::vector<uint8_t>& out, bool with_children);
// A Node1024 above two Precise levels (3DxP level 1, 4DxP level 2).
void serializeNode1024_h2(const Node1024_h2& node, std::vector<uint8_t>& out, bool with_children);
// A Node1024 above the Leaf1024 level (3DxP level 2, 4DxP level 3).
void serializeNode1024_h1(const Node1024_h1& node, std::vector<uint8_t>& out, bool with_children);
void serializeLeaf1024(const Leaf1024& leaf, std::vector<uint8_t>& out);

// Null when a record cannot be read or the end marker is missing.
// `fault`, when given, receives the first fatal error of a null result.
std::unique_ptr<Root3DxP> deserialize_3DxP(const std::vector<uint8_t>& buffer, size_t& position,
                                           halvex::core::serdes::PayloadFault* fault = nullptr);
// Level readers: `depth` is the number of levels under the root slot; the node at that level ends the path.
std::unique_ptr<Node1024_h2> deserialize_3DxP_l1(const std::vector<uint8_t>& buffer, size_t& position, int depth,
                                                 bool with_children);
std::unique_ptr<Node1024_h1> deserialize_3DxP_l2(const std::vector<uint8_t>& buffer, size_t& position, int depth,
                                                 bool with_children);
std::unique_ptr<Leaf1024> deserializeLeaf1024(const std::vector<uint8_t>& buffer, size_t& position);
