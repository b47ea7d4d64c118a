#include "serdes/trie2d/2DxF.h"

#include "serdes/trie1d/1DxF.h"
#include "serdes/trie1d/LevelIO.h"
#include "serdes/trie2d/Root2DReader.h"

using namespace halvex::core::serdes;

void serialize_2DxF(const Root2DxF& root, std::vector<uint8_t>& out, bool with_children) {
  writeRootPayload(root, out, with_children);
}

void serializeTrieNode16(const TrieNode16& node, std::vector<uint8_t>& out, bool with_children) {
  writeLevel(node, out, with_children);
}

std::unique_ptr<Root2DxF> deserialize_2DxF(const std::vector<uint8_t>& buffer, size_t& position) {
  return readRoot2D<Root2DxF>(buffer, position, "deserialize_2DxF",
                              [](const std::vector<uint8_t>& b, size_t& p, unsigned mask) {
                                return deserialize_2DxF_l1(b, p, mask == 3 ? 2 : 1, true);
                              });
}

std::unique_ptr<TrieNode16> deserialize_2DxF_l1(const std::vector<uint8_t>& buffer, size_t& position, int depth,
                                                bool with_children) {
  auto node = readNodeRecord<TrieNode16>(buffer, position);
  if (!node || depth == 1 || !with_children) return node;
  if (!readChildren2D(*node, buffer, position,
                      [](const std::vector<uint8_t>& b, size_t& p) { return deserializeTrieNode16Level1(b, p); }))
    return nullptr;
  return node;
}
