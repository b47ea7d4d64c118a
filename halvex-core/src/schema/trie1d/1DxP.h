#pragma once
// 1DxP generator: one column into a 20-bit-key histogram (TrieNode20 root).
// 20-bit key: root slot bits 19..12, TrieNode20Level1 slot bits 11..6,
// TrieNode20Level2 slot bits 5..0.

#include <cstdint>
#include <memory>
#include <vector>

#include "common/QuenArray.h"
#include "common/SpecialValueCounts.h"
#include "registry/HalvexGenerator.h"
#include "schema/trie1d/RowLoop1D.h"
#include "serdes/NodeTypes.h"

// The whole buffer of one column.
std::vector<uint8_t> generate_1DxP(const QuenArray& array, bool default_mode);

// Fill: creates the root (trie size 3104) and inserts every regular value; special values are only counted.
std::unique_ptr<TrieNode20> execCreateAndInsert_TrieNode20(SpecialValueCounts& counts, uint64_t& trieSize,
                                                           const QuenArray& array, bool default_mode);

// Counts one regular value (bit pattern of its double) along its key's path.
HALVEX_FORCEINLINE void insertintoTrieNode20(TrieNode20& root, uint64_t value, uint64_t& trieSize,
                                          bool default_mode) {
  countKeyPath<8, 6, 6>(root, encode_key_20b(value, default_mode), trieSize);
}

// Row loop, one instance per element type.
template <class T>
inline constexpr auto insertRows_TrieNode20 =
    &halvex::core::schema::trie1d::insertRows1D<insertintoTrieNode20, TrieNode20, T>;

// Output step: header and serialized trie.
std::vector<uint8_t> buildBuffer_1DxP(const TrieNode20& root, const SpecialValueCounts& counts, uint64_t trieSize);

namespace halvex::core::schema::trie1d {

class Generator1DxP : public api::HalvexGenerator {
 public:
  ~Generator1DxP() override = default;
  std::vector<uint8_t> generate(const std::vector<const QuenArray*>& arrays, bool default_mode) override;
};

}  // namespace halvex::core::schema::trie1d
