/*
 * Writes a 3DxPc trie, or a part of it from one node down, through the shared level writers.
 */
#include "halvex-core-internal/src/schema/trie3d/CompactPayload3D.h"

#include "serdes/trie1d/LevelIO.h"

using namespace halvex::core::serdes;

void serialize_3DxPc(const Root3DxPc& root, std::vector<uint8_t>& out) { writeRootPayload(root, out, true); }

void serialize_3DxPc_l1(const Node64_3DxPc& node, std::vector<uint8_t>& out) { writeSubtree(node, out); }

// One-value paths, split 6 + 4, end at this level.
void serialize_3DxPc_l2(const Node64_3DxPc_l2& node, std::vector<uint8_t>& out) { writeSubtree(node, out); }

void serialize_3DxPc_l3(const Node64_3DxPc_l3& node, std::vector<uint8_t>& out) { writeSubtree(node, out); }

// Two-value paths, split 6 + 6 + 6 + 2, end at this level.
void serialize_3DxPc_l4(const Node64_3DxPc_l4& node, std::vector<uint8_t>& out) { writeSubtree(node, out); }

void serialize_3DxPc_l5(const Leaf64& leaf, std::vector<uint8_t>& out) { writeNodeRecord(leaf, out); }
