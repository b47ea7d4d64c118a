/*
 * Writes and reads the 4DxF payload by picking the node type for each step and leaving the walk to
 * shared templates. The level readers differ only in node type and level number, and the two must
 * stay paired, because the node whose level equals `depth` ends the path.
 */
#include "serdes/trie4d/4DxF.h"

#include "serdes/trie1d/LevelIO.h"
#include "serdes/LevelWalk.h"

using namespace halvex::core::serdes;

void serialize_4DxF(const Root4DxF& root, std::vector<uint8_t>& out, bool with_children) {
  writeRootPayload(root, out, with_children);
}

void serializeNode256_h3(const Node256_h3& node, std::vector<uint8_t>& out, bool with_children) {
  writeLevel(node, out, with_children);
}

std::unique_ptr<Root4DxF> deserialize_4DxF(const std::vector<uint8_t>& buffer, size_t& position,
                                           PayloadFault* fault) {
  return readPayloadTree<4, Root4DxF>(buffer, position, kSilentPolicy, fault);
}

// `depth` counts from the root slot, not from this node: with depth 3, levels 1, 2 and 3 belong to
// the path.
std::unique_ptr<Node256_h3> deserialize_4DxF_l1(const std::vector<uint8_t>& buffer, size_t& position, int depth,
                                                bool with_children) {
  return readLevelTree<4, Node256_h3>(buffer, position, kSilentPolicy, 1, depth, with_children);
}

std::unique_ptr<Node256_h2> deserialize_4DxF_l2(const std::vector<uint8_t>& buffer, size_t& position, int depth,
                                                bool with_children) {
  return readLevelTree<4, Node256_h2>(buffer, position, kSilentPolicy, 2, depth, with_children);
}

// Starting at level 3, only a depth of 4 leaves a further level below this node.
std::unique_ptr<TrieNode16> deserialize_4DxF_l3(const std::vector<uint8_t>& buffer, size_t& position, int depth,
                                                bool with_children) {
  return readLevelTree<4, TrieNode16>(buffer, position, kSilentPolicy, 3, depth, with_children);
}
