#include "serdes/trie1d/1DxT.h"

#include "serdes/trie1d/LevelIO.h"

using namespace halvex::core::serdes;

void serialize_1DxT(const TrieNode13& root, std::vector<uint8_t>& out, bool with_children) {
  writeRootPayload(root, out, with_children);
}

void serialize_1DxT_l1(const TrieNode13Level1& leaf, std::vector<uint8_t>& out) { writeNodeRecord(leaf, out); }

std::unique_ptr<TrieNode13> deserialize_1DxT(const std::vector<uint8_t>& buffer, size_t& position,
                                             bool with_children) {
  auto root = readNodeRecord<TrieNode13>(buffer, position);
  if (!root || !with_children) return root;
  if (!readChildren1D(*root, buffer, position, "deserialize_1DxT",
                      [](const std::vector<uint8_t>& b, size_t& p) { return deserialize_1DxT_l1(b, p); }))
    return nullptr;
  if (!verifyEndOfFileMarker(buffer, position)) return nullptr;
  return root;
}

std::unique_ptr<TrieNode13Level1> deserialize_1DxT_l1(const std::vector<uint8_t>& buffer, size_t& position) {
  return readNodeRecord<TrieNode13Level1>(buffer, position);
}
