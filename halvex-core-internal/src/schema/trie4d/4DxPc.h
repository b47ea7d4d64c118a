#pragma once
// 4DxPc generation (wire 0x32): four columns coded as for 4DxP (classes, 10-bit Precise codes), kept in a
// RootNode4D trie whose levels are 256-slot nodes keyed by 8-bit chunks of the key from its top (the last level
// takes the remaining 2, 4, 6 or 8 bits; a Leaf256 at level 5), written as the compact payload.

#include <cstdint>
#include <memory>
#include <vector>

#include "common/QuenArray.h"
#include "common/SpecialValueCounts.h"
#include "registry/HalvexGenerator.h"
#include "serdes/NodeTypes.h"

namespace halvex::core::internal::schema::trie4d {

// One complete 4DxPc buffer: header, compact payload, end marker.
std::vector<uint8_t> generate_4DxPc(const QuenArray& dim1, const QuenArray& dim2, const QuenArray& dim3,
                                    const QuenArray& dim4, bool default_mode);

// The fill: std::invalid_argument "Dimensions must be of equal length" before anything exists; then the root
// (49664 added to `*trieSize`) and every row, special values counted into `specialCounts`. Stops after the first
// row that takes the trie size above kTrieSizeThreshold (three error lines; the partial trie is returned).
std::unique_ptr<Root4DxPc> execCreateAndInsert_4D_5x8(const QuenArray& dim1, const QuenArray& dim2,
                                                      const QuenArray& dim3, const QuenArray& dim4,
                                                      uint64_t* trieSize,
                                                      std::unique_ptr<SpecialValueCounts>& specialCounts,
                                                      bool default_mode);

// Inserts one row: root slot `slot` (0..4095), regular mask `mask` (dimension 1 in bit 3), `key` of the regular
// values' codes. Logs "Error: Root is null." for a null root; std::out_of_range "invalid bitset position" for a
// slot above 4095; a mask above 15 counts the root slot only.
void insertintoTrie_4D_5x8(Root4DxPc* root, uint64_t key, uint32_t slot, uint32_t mask, uint64_t* trieSize);

class Generator4DxPc final : public api::HalvexGenerator {
 public:
  ~Generator4DxPc() override = default;
  // Exactly four arrays; std::invalid_argument "Generator4DxPc requires exactly 4 input arrays" otherwise.
  std::vector<uint8_t> generate(const std::vector<const QuenArray*>& arrays, bool default_mode) override;
};

// Registers 0x32 with its descriptor and a factory of Generator4DxPc; run once at load (LoadTimeRegistration).
void registerGenerator4DxPc();

}  // namespace halvex::core::internal::schema::trie4d
