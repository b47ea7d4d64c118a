/*
 * Writes and reads the three-dimensional trie of Node1024_h2, Node1024_h1 and Leaf1024 levels.
 * Each level has its own writer and reader so that a subtree can be handled alone; the end marker
 * is left to the root pair.
 */
#include "serdes/trie3d/3DxP.h"

#include "serdes/trie1d/LevelIO.h"
#include "serdes/LevelWalk.h"

using namespace halvex::core::serdes;

void serialize_3DxP(const Root3DxP& root, std::vector<uint8_t>& out, bool with_children) {
  writeRootPayload(root, out, with_children);
}

void serializeNode1024_h2(const Node1024_h2& node, std::vector<uint8_t>& out, bool with_children) {
  writeLevel(node, out, with_children);
}

void serializeNode1024_h1(const Node1024_h1& node, std::vector<uint8_t>& out, bool with_children) {
  writeLevel(node, out, with_children);
}

void serializeLeaf1024(const Leaf1024& leaf, std::vector<uint8_t>& out) {
  writeNodeRecord(leaf, out);
}

std::unique_ptr<Root3DxP> deserialize_3DxP(const std::vector<uint8_t>& buffer, size_t& position,
                                           PayloadFault* fault) {
  return readPayloadTree<3, Root3DxP>(buffer, position, kSilentPolicy, fault);
}

std::unique_ptr<Node1024_h2> deserialize_3DxP_l1(const std::vector<uint8_t>& buffer, size_t& position, int depth,
                                                 bool with_children) {
  // With children, depth 2 makes the Node1024_h1 records the last ones and depth 3 the Leaf1024
  // records; at depth 1 this node ends the path.
  return readLevelTree<3, Node1024_h2>(buffer, position, kSilentPolicy, 1, depth, with_children);
}

std::unique_ptr<Node1024_h1> deserialize_3DxP_l2(const std::vector<uint8_t>& buffer, size_t& position, int depth,
                                                 bool with_children) {
  // The depth still counts from the root slot, not from this node: 2 stops here, 3 includes the
  // leaves.
  return readLevelTree<3, Node1024_h1>(buffer, position, kSilentPolicy, 2, depth, with_children);
}

std::unique_ptr<Leaf1024> deserializeLeaf1024(const std::vector<uint8_t>& buffer, size_t& position) {
  return readNodeRecord<Leaf1024>(buffer, position);
}
