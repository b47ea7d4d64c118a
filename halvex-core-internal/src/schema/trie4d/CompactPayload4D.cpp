/*
 * Writes a 4DxPc trie, or a part of it from one node down, through the shared level writers;
 * with_children chooses between a single record and the whole subtree.
 */
#include "halvex-core-internal/src/schema/trie4d/CompactPayload4D.h"

#include "serdes/trie1d/LevelIO.h"

using namespace halvex::core::serdes;

void serialize_4DxPc(const Root4DxPc& root, std::vector<uint8_t>& out, bool with_children) {
  writeRootPayload(root, out, with_children);
}

void serialize_4DxPc_l1(const Node256_4DxPc& node, std::vector<uint8_t>& out, bool with_children) {
  writeLevel(node, out, with_children);
}

// One-value paths end at this level, with a last chunk of 2 bits.
void serialize_4DxPc_l2(const Node256_4DxPc_l2& node, std::vector<uint8_t>& out, bool with_children) {
  writeLevel(node, out, with_children);
}

// Two-value paths end at this level, with a last chunk of 4 bits.
void serialize_4DxPc_l3(const Node256_4DxPc_l3& node, std::vector<uint8_t>& out, bool with_children) {
  writeLevel(node, out, with_children);
}

// Three-value paths end at this level, with a last chunk of 6 bits.
void serialize_4DxPc_l4(const Node256_4DxPc_l4& node, std::vector<uint8_t>& out, bool with_children) {
  writeLevel(node, out, with_children);
}

void serialize_4DxPc_l5(const Leaf256& leaf, std::vector<uint8_t>& out) { writeNodeRecord(leaf, out); }
