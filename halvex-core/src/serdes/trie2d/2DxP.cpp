#include "serdes/trie2d/2DxP.h"

#include "serdes/trie1d/LevelIO.h"
#include "serdes/trie2d/Root2DReader.h"

using namespace halvex::core::serdes;

void serialize_2DxP(const Root2DxP& root, std::vector<uint8_t>& out, bool with_children) {
  writeRootPayload(root, out, with_children);
}

void serialize_2DxP_l1(const Node1024_2DxP& node, std::vector<uint8_t>& out, bool with_children) {
  writeLevel(node, out, with_children);
}

void serialize_2DxP_l2(const CountLeaf1024& leaf, std::vector<uint8_t>& out) { writeNodeRecord(leaf, out); }

std::unique_ptr<Root2DxP> deserialize_2DxP(const std::vector<uint8_t>& buffer, size_t& position) {
  return readRoot2D<Root2DxP>(buffer, position, "deserialize_2DxP",
                              [](const std::vector<uint8_t>& b, size_t& p, unsigned mask) {
                                return deserialize_2DxP_l1(b, p, mask, true);
                              });
}

std::unique_ptr<Node1024_2DxP> deserialize_2DxP_l1(const std::vector<uint8_t>& buffer, size_t& position,
                                                   unsigned mask, bool with_children) {
  if (mask == 0) return nullptr;
  auto node = readNodeRecord<Node1024_2DxP>(buffer, position);
  if (!node || mask != 3 || !with_children) return node;
  if (!readChildren2D(*node, buffer, position,
                      [](const std::vector<uint8_t>& b, size_t& p) { return deserialize_2DxP_l2(b, p); }))
    return nullptr;
  return node;
}

std::unique_ptr<CountLeaf1024> deserialize_2DxP_l2(const std::vector<uint8_t>& buffer, size_t& position) {
  return readNodeRecord<CountLeaf1024>(buffer, position);
}
