/*
 * Counts one column into a two-level trie with 13-bit keys and serializes it. Control runs from
 * Generator1DxT through generate_1DxT into runGeneration, with Policy1DxT supplying the fill and
 * the serializer. The trie size left by the fill belongs to its root, so the two must reach
 * buildBuffer_1DxT as a pair.
 */
#include "schema/trie1d/1DxT.h"

#include <stdexcept>

#include "registry/ConfigTable.h"
#include "schema/GenerationRun.h"

namespace {

struct Policy1DxT : halvex::core::registry::ConfigRow<0x00> {
  static std::unique_ptr<Root> fill(const QuenArray* const* arrays, SpecialValueCounts& counts, uint64_t& trie_size,
                                    bool default_mode) {
    return execCreateAndInsert_TrieNode13(counts, trie_size, *arrays[0], default_mode);
  }
  static void serialize(const Root& root, std::vector<uint8_t>& out) { write(root, out); }
};

}  // namespace

std::unique_ptr<TrieNode13> execCreateAndInsert_TrieNode13(SpecialValueCounts& counts, uint64_t& trieSize,
                                                           const QuenArray& array, bool default_mode) {
  using halvex::core::schema::trie1d::fill1D;
  // Key 167 goes to root slot 167 >> 5 = 5 and child slot 167 & 31 = 7. Columns of 1024 rows or
  // more (1024 * 8 = 8192 keys) are counted by key first; shorter ones use insertintoTrieNode13,
  // so its encoder and cut must agree with these.
  return fill1D<insertintoTrieNode13, Policy1DxT::Root, &Policy1DxT::Codec::encode, 8, 5>(
      counts, trieSize, array, default_mode);
}

std::vector<uint8_t> buildBuffer_1DxT(const TrieNode13& root, const SpecialValueCounts& counts, uint64_t trieSize) {
  return halvex::core::schema::buildBuffer<Policy1DxT>(root, counts, trieSize);
}

std::vector<uint8_t> generate_1DxT(const QuenArray& array, bool default_mode) {
  const QuenArray* arrays[] = {&array};
  return halvex::core::schema::runGeneration<Policy1DxT>(arrays, default_mode,
                                                        HALVEX_LOG_SITE("generate_1DxT"));
}

namespace halvex::core::schema::trie1d {

std::vector<uint8_t> Generator1DxT::generate(const std::vector<const QuenArray*>& arrays, bool default_mode) {
  if (arrays.size() != 1) throw std::invalid_argument("Expected exactly 1 array for 1D generation");
  return generate_1DxT(*arrays[0], default_mode);
}

}  // namespace halvex::core::schema::trie1d
