#include "serdes/trie1d/1DxP.h"

#include "serdes/trie1d/LevelIO.h"

using namespace halvex::core::serdes;
using halvex::core::common::coreLogger;

void serialize_1DxP(const TrieNode20& root, std::vector<uint8_t>& out, bool with_children) {
  writeRootPayload(root, out, with_children);
}

void serialize_1DxP_l1(const TrieNode20Level1& node, std::vector<uint8_t>& out, bool with_children) {
  writeLevel(node, out, with_children);
}

void serialize_1DxP_l2(const TrieNode20Level2& leaf, std::vector<uint8_t>& out) { writeNodeRecord(leaf, out); }

std::unique_ptr<TrieNode20> deserialize_1DxP(const std::vector<uint8_t>& buffer, size_t& position) {
  auto root = readNodeRecord<TrieNode20>(buffer, position);
  if (!root) return nullptr;
  if (!readChildren1D(*root, buffer, position, "deserialize_1DxP",
                      [](const std::vector<uint8_t>& b, size_t& p) { return deserialize_1DxP_l1(b, p, true); }))
    return nullptr;
  if (!verifyEndOfFileMarker(buffer, position)) {
    HALVEX_LOG_ERROR(coreLogger(), "deserialize_1DxP",
                     "NODE DESERIALIZATION ERROR : End marker not found at expected position.");
    return nullptr;
  }
  return root;
}

std::unique_ptr<TrieNode20Level1> deserialize_1DxP_l1(const std::vector<uint8_t>& buffer, size_t& position,
                                                      bool with_children) {
  auto node = readNodeRecord<TrieNode20Level1>(buffer, position);
  if (!node || !with_children) return node;
  if (!readChildren1D(*node, buffer, position, "deserialize_1DxP_l1",
                      [](const std::vector<uint8_t>& b, size_t& p) { return deserialize_1DxP_l2(b, p); }))
    return nullptr;
  return node;
}

std::unique_ptr<TrieNode20Level2> deserialize_1DxP_l2(const std::vector<uint8_t>& buffer, size_t& position) {
  return readNodeRecord<TrieNode20Level2>(buffer, position);
}
