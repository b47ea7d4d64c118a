#pragma once
// 3DxPc generation (wire 0x22): three columns coded as for 3DxP (classes, 10-bit Precise codes), kept in a
// RootNode3D trie whose levels are 64-slot nodes keyed by 6-bit chunks of the key (two levels for one regular
// value, four for two, five for three), written as the compact payload.

#include <cstdint>
#include <memory>
#include <vector>

#include "common/QuenArray.h"
#include "common/SpecialValueCounts.h"
#include "registry/HalvexGenerator.h"
#include "serdes/NodeTypes.h"

namespace halvex::core::internal::schema::trie3d {

// One complete 3DxPc buffer: header, compact payload, end marker.
std::vector<uint8_t> generate3DxPc(const QuenArray& dim1, const QuenArray& dim2, const QuenArray& dim3,
                                   bool default_mode);

// The fill: std::invalid_argument "Dimensions must be of equal length" before anything exists; then the root
// (6208 added to `trieSize`) and every row, special values counted into `specialCounts`. Stops after the first
// row that takes `trieSize` above kTrieSizeThreshold (three error lines; the partial trie is returned).
std::unique_ptr<Root3DxPc> execCreateAndInsert3D5x6(const QuenArray& dim1, const QuenArray& dim2,
                                                    const QuenArray& dim3, uint64_t& trieSize,
                                                    std::unique_ptr<SpecialValueCounts>& specialCounts,
                                                    bool default_mode);

// Inserts one row: root slot `slot` (0..511), regular mask `mask` (dimension 1 in bit 2), `key` of the regular
// values' codes. Logs "Root is null." for a null root; std::out_of_range for a slot above 511.
void insertintoTrie3D5x6(Root3DxPc* root, uint32_t key, uint32_t slot, uint32_t mask, uint64_t* trieSize);

class Generator3DxPc final : public api::HalvexGenerator {
 public:
  ~Generator3DxPc() override = default;
  // Exactly three arrays; std::invalid_argument "Generator3DxPc requires exactly 3 input arrays" otherwise.
  std::vector<uint8_t> generate(const std::vector<const QuenArray*>& arrays, bool default_mode) override;
};

// Registers 0x22 with its descriptor and a factory of Generator3DxPc; run once at load (LoadTimeRegistration).
void registerGenerator3DxPc();

}  // namespace halvex::core::internal::schema::trie3d
