/*
 * Writes and reads the 4DxP payload through the same shared templates as the 4DxF one, with
 * Precise node types in place of Fast ones. The level number passed by each reader has to fit its
 * node type, since the walk compares it with `depth`.
 */
#include "serdes/trie4d/4DxP.h"

#include "serdes/trie1d/LevelIO.h"
#include "serdes/LevelWalk.h"

using namespace halvex::core::serdes;

void serialize_4DxP(const Root4DxP& root, std::vector<uint8_t>& out, bool with_children) {
  writeRootPayload(root, out, with_children);
}

void serializeNode1024_h3(const Node1024_h3& node, std::vector<uint8_t>& out, bool with_children) {
  writeLevel(node, out, with_children);
}

std::unique_ptr<Root4DxP> deserialize_4DxP(const std::vector<uint8_t>& buffer, size_t& position,
                                           PayloadFault* fault) {
  return readPayloadTree<4, Root4DxP>(buffer, position, kSilentPolicy, fault);
}

// The type suffix runs against the level number: Node1024_h3 is level 1, Node1024_h2 level 2 and
// Node1024_h1 level 3, so suffix and level add up to 4.
std::unique_ptr<Node1024_h3> deserialize_4DxP_l1(const std::vector<uint8_t>& buffer, size_t& position, int depth,
                                                 bool with_children) {
  return readLevelTree<4, Node1024_h3>(buffer, position, kSilentPolicy, 1, depth, with_children);
}

std::unique_ptr<Node1024_h2> deserialize_4DxP_l2(const std::vector<uint8_t>& buffer, size_t& position, int depth,
                                                 bool with_children) {
  return readLevelTree<4, Node1024_h2>(buffer, position, kSilentPolicy, 2, depth, with_children);
}

std::unique_ptr<Node1024_h1> deserialize_4DxP_l3(const std::vector<uint8_t>& buffer, size_t& position, int depth,
                                                 bool with_children) {
  return readLevelTree<4, Node1024_h1>(buffer, position, kSilentPolicy, 3, depth, with_children);
}
