#pragma once
// 1DxT generator: one column into a 13-bit-key histogram (TrieNode13 root).
// 13-bit key: root slot bits 12..5, TrieNode13Level1 slot bits 4..0.

#include <cstdint>
#include <memory>
#include <vector>

#include "common/QuenArray.h"
#include "common/SpecialValueCounts.h"
#include "registry/HalvexGenerator.h"
#include "schema/trie1d/RowLoop1D.h"
#include "serdes/NodeTypes.h"

// The whole buffer of one column.
std::vector<uint8_t> generate_1DxT(const QuenArray& array, bool default_mode);

// Fill: creates the root (trie size 3104) and inserts every regular value; special values are only counted.
std::unique_ptr<TrieNode13> execCreateAndInsert_TrieNode13(SpecialValueCounts& counts, uint64_t& trieSize,
                                                           const QuenArray& array, bool default_mode);

// Counts one regular value (bit pattern of its double) along its key's path.
HALVEX_FORCEINLINE void insertintoTrieNode13(TrieNode13& root, uint64_t value, uint64_t& trieSize,
                                          bool default_mode) {
  countKeyPath<8, 5>(root, encode_key_13b(value, default_mode), trieSize);
}

// Row loop, one instance per element type.
template <class T>
inline constexpr auto insertRows_TrieNode13 =
    &halvex::core::schema::trie1d::insertRows1D<insertintoTrieNode13, TrieNode13, T>;

// Output step: header and serialized trie.
std::vector<uint8_t> buildBuffer_1DxT(const TrieNode13& root, const SpecialValueCounts& counts, uint64_t trieSize);

namespace halvex::core::schema::trie1d {

class Generator1DxT : public api::HalvexGenerator {
 public:
  ~Generator1DxT() override = default;
  std::vector<uint8_t> generate(const std::vector<const QuenArray*>& arrays, bool default_mode) override;
};

}  // namespace halvex::core::schema::trie1d
