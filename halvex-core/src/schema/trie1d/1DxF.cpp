/*
 * Turns one column into a serialized histogram trie with 16-bit keys. Generator1DxF checks the
 * array count and passes the column to generate_1DxF, which runs the shared generation with
 * Policy1DxF. The fill sets the trie size and adds the special values to the counts; the output
 * step needs both together with the root of that same fill.
 */
#include "schema/trie1d/1DxF.h"

#include <stdexcept>

#include "registry/ConfigTable.h"
#include "schema/GenerationRun.h"

namespace {

struct Policy1DxF : halvex::core::registry::ConfigRow<0x01> {
  static std::unique_ptr<Root> fill(const QuenArray* const* arrays, SpecialValueCounts& counts, uint64_t& trie_size,
                                    bool default_mode) {
    return execCreateAndInsert_TrieNode16(counts, trie_size, *arrays[0], default_mode);
  }
  static void serialize(const Root& root, std::vector<uint8_t>& out) { write(root, out); }
};

}  // namespace

std::unique_ptr<TrieNode16> execCreateAndInsert_TrieNode16(SpecialValueCounts& counts, uint64_t& trieSize,
                                                           const QuenArray& array, bool default_mode) {
  using halvex::core::schema::trie1d::fill1D;
  // Below 8192 rows (8192 * 8 = 65536 keys) each row walks the trie; from 8192 on, keys are
  // counted first and each is added once. Encoder and cut must match insertintoTrieNode16, or the
  // trie would depend on the column's length.
  return fill1D<insertintoTrieNode16, Policy1DxF::Root, &Policy1DxF::Codec::encode, 8, 8>(
      counts, trieSize, array, default_mode);
}

std::vector<uint8_t> buildBuffer_1DxF(const TrieNode16& root, const SpecialValueCounts& counts, uint64_t trieSize) {
  return halvex::core::schema::buildBuffer<Policy1DxF>(root, counts, trieSize);
}

std::vector<uint8_t> generate_1DxF(const QuenArray& array, bool default_mode) {
  const QuenArray* arrays[] = {&array};
  return halvex::core::schema::runGeneration<Policy1DxF>(arrays, default_mode,
                                                        HALVEX_LOG_SITE("generate_1DxF"));
}

namespace halvex::core::schema::trie1d {

std::vector<uint8_t> Generator1DxF::generate(const std::vector<const QuenArray*>& arrays, bool default_mode) {
  if (arrays.size() != 1) throw std::invalid_argument("Expected exactly 1 array for 1D generation");
  return generate_1DxF(*arrays[0], default_mode);
}

}  // namespace halvex::core::schema::trie1d
