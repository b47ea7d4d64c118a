/*
 * Writes and reads the three-dimensional trie of Node256_h2, TrieNode16 and TrieNode16Level1
 * levels. A path below a root slot may stop after one, two or three of them, so the level readers
 * must be told its depth.
 */
#include "serdes/trie3d/3DxF.h"

#include "serdes/trie1d/LevelIO.h"
#include "serdes/trie2d/2DxF.h"
#include "serdes/LevelWalk.h"

using namespace halvex::core::serdes;

void serialize_3DxF(const Root3DxF& root, std::vector<uint8_t>& out, bool with_children) {
  writeRootPayload(root, out, with_children);
}

void serializeNode256_h2(const Node256_h2& node, std::vector<uint8_t>& out, bool with_children) {
  writeNodeRecord(node, out);
  if (!with_children) return;
  // Children follow the record in ascending slot order. A present slot holds only a count and no
  // child when the path ends at this node, so the pointer is tested before it is dereferenced.
  for (std::size_t i = 0; i < Node256_h2::kSlots; ++i)
    if (node.present(i) && node.child[i]) serializeTrieNode16(*node.child[i], out, true);
}

std::unique_ptr<Root3DxF> deserialize_3DxF(const std::vector<uint8_t>& buffer, size_t& position,
                                           PayloadFault* fault) {
  return readPayloadTree<3, Root3DxF>(buffer, position, kSilentPolicy, fault);
}

std::unique_ptr<Node256_h2> deserialize_3DxF_l1(const std::vector<uint8_t>& buffer, size_t& position, int depth,
                                                bool with_children) {
  return readLevelTree<3, Node256_h2>(buffer, position, kSilentPolicy, 1, depth, with_children);
}

std::unique_ptr<TrieNode16> deserialize_3DxF_l2(const std::vector<uint8_t>& buffer, size_t& position, int depth,
                                                bool with_children) {
  return readLevelTree<3, TrieNode16>(buffer, position, kSilentPolicy, 2, depth, with_children);
}
