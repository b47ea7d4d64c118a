/*
 * Writes and reads the two-dimensional trie built of Node1024_2DxP nodes over CountLeaf1024
 * leaves. Root slots with no regular value have no subtree, those with one stop at the node, and
 * those with two reach the leaves.
 */
#include "serdes/trie2d/2DxP.h"

#include "serdes/trie1d/LevelIO.h"
#include "serdes/LevelWalk.h"

using namespace halvex::core::serdes;

void serialize_2DxP(const Root2DxP& root, std::vector<uint8_t>& out, bool with_children) {
  writeRootPayload(root, out, with_children);
}

void serialize_2DxP_l1(const Node1024_2DxP& node, std::vector<uint8_t>& out, bool with_children) {
  writeLevel(node, out, with_children);
}

void serialize_2DxP_l2(const CountLeaf1024& leaf, std::vector<uint8_t>& out) { writeNodeRecord(leaf, out); }

namespace {
constexpr halvex::core::common::SourceLoc kReadSite = HALVEX_LOG_SITE("deserialize_2DxP");
constexpr PayloadPolicy kPolicy{EndMarkerLog::kNotFound, &kReadSite, {nullptr, nullptr}};
}

std::unique_ptr<Root2DxP> deserialize_2DxP(const std::vector<uint8_t>& buffer, size_t& position,
                                           PayloadFault* fault) {
  return readPayloadTree<2, Root2DxP>(buffer, position, kPolicy, fault);
}

std::unique_ptr<Node1024_2DxP> deserialize_2DxP_l1(const std::vector<uint8_t>& buffer, size_t& position,
                                                   unsigned mask, bool with_children) {
  // Null here means that no node is stored for the slot, not that a read failed; position stays
  // where it was.
  if (mask == 0) return nullptr;
  // The depth is the number of regular values: masks 1 and 2 give 1, mask 3 gives 2.
  return readLevelTree<2, Node1024_2DxP>(buffer, position, kPolicy, 1, mask == 3 ? 2 : 1, with_children);
}

std::unique_ptr<CountLeaf1024> deserialize_2DxP_l2(const std::vector<uint8_t>& buffer, size_t& position) {
  return readNodeRecord<CountLeaf1024>(buffer, position);
}
