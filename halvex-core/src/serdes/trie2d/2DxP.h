#pragma once
// 2DxP payload: the RootNode2D record; per present root slot with a regular value its Node1024 record, followed,
// when both values are regular, by the CountLeaf1024 records of its present slots; then the end marker.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "serdes/NodeTypes.h"
#include "serdes/PayloadCursor.h"

// `with_children` false writes the node's record alone (and, for the root, no end marker).
void serialize_2DxP(const Root2DxP& root, std::vector<uint8_t>& out, bool with_children);
void serialize_2DxP_l1(const Node1024_2DxP& node, std::vector<uint8_t>& out, bool with_children);
void serialize_2DxP_l2(const CountLeaf1024& leaf, std::vector<uint8_t>& out);

// Null only when the payload ends inside a node or a record is malformed; a missing end marker is logged and the
// root kept.
// `fault`, when given, receives the first fatal error of a null result.
std::unique_ptr<Root2DxP> deserialize_2DxP(const std::vector<uint8_t>& buffer, size_t& position,
                                           halvex::core::serdes::PayloadFault* fault = nullptr);
// `mask` is the root slot's regularMask2D: 0 reads nothing (empty result), 3 also reads the leaves.
std::unique_ptr<Node1024_2DxP> deserialize_2DxP_l1(const std::vector<uint8_t>& buffer, size_t& position,
                                                   unsigned mask, bool with_children);
std::unique_ptr<CountLeaf1024> deserialize_2DxP_l2(const std::vector<uint8_t>& buffer, size_t& position);
