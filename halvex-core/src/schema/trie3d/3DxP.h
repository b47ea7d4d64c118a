#pragma once
// 3DxP generation (wire 0x21): three columns into a RootNode3D trie with up to three Precise levels
// (Node1024, Node1024, Leaf1024) keyed by the 10-bit codes of each row's regular values.

#include <cstdint>
#include <memory>
#include <vector>

#include "common/QuenArray.h"
#include "common/SpecialValueCounts.h"
#include "registry/HalvexGenerator.h"
#include "serdes/NodeTypes.h"

// One complete 3DxP buffer of the three columns (equal lengths; std::invalid_argument otherwise).
std::vector<uint8_t> generate_3DxP(const QuenArray& dim1, const QuenArray& dim2, const QuenArray& dim3,
                                   bool default_mode);

// The fill: checks the lengths, creates the root in `root` (adding its weight to `trieSize`) and inserts every
// row, counting special values into `specialCounts`. Stops after the first row that takes `trieSize` above
// kTrieSizeThreshold (three error lines; the partial trie is kept). Returns `root`.
std::unique_ptr<Root3DxP>& execCreateAndInsert_3D_3x10(std::unique_ptr<Root3DxP>& root, const QuenArray& dim1,
                                                       const QuenArray& dim2, const QuenArray& dim3,
                                                       uint64_t& trieSize,
                                                       std::unique_ptr<SpecialValueCounts>& specialCounts,
                                                       bool default_mode);

// Inserts one row: root slot `slot` (0..511), regular mask `mask`, `key` of the regular values' codes.
// Logs "Root is null." for a null root; std::out_of_range "invalid bitset position" for a slot above 511 or a
// one-value key above 1023.
void insertintoTrie_3D_3x10(Root3DxP* root, uint32_t key, uint32_t slot, uint32_t mask, uint64_t* trieSize);

// Header, payload of the trie and end marker; reserves trieSize + 49 bytes.
std::vector<uint8_t> buildBuffer_3DxP(const Root3DxP& root, const SpecialValueCounts& counts, uint64_t trieSize);

namespace halvex::core::schema::trie3d {

class Generator3DxP final : public api::HalvexGenerator {
 public:
  ~Generator3DxP() override = default;
  // Exactly three arrays; std::invalid_argument "Expected exactly 3 arrays for 3D generation" otherwise.
  std::vector<uint8_t> generate(const std::vector<const QuenArray*>& arrays, bool default_mode) override;
};

}  // namespace halvex::core::schema::trie3d
