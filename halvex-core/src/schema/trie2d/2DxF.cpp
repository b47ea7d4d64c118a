/*
 * Counts the row pairs of two columns in a trie whose root slot comes from the two value classes,
 * then serializes it. Generator2DxF checks the array count, generate_2DxF starts the shared
 * generation, and Policy2DxF leads it to the fill. Columns of unequal length are logged and cut to
 * the shorter one, not rejected. The single-row insert stands beside this path, since the fill
 * inserts through Codec2DxF.
 */
#include "schema/trie2d/2DxF.h"

#include <algorithm>
#include <stdexcept>

#include "common/Logger.h"
#include "registry/ConfigTable.h"
#include "schema/GenerationRun.h"

using halvex::core::common::coreLogger;
using halvex::core::schema::trie2d::Codec2DxF;
using halvex::core::schema::trie2d::fill2D;

namespace {

// The row number must equal that of Codec2DxF, so that the fill's root is the root type serialized
// here.
struct Policy2DxF : halvex::core::registry::ConfigRow<0x10> {
  static std::unique_ptr<Root> fill(const QuenArray* const* arrays, std::unique_ptr<SpecialValueCounts>& counts,
                                    uint64_t& trie_size, bool default_mode) {
    // The order matters: arrays[0] is dimension 1, which takes the high class bits of the slot and
    // bit 1 of the mask.
    return execCreateAndInsert_2D(*arrays[0], *arrays[1], trie_size, counts, default_mode);
  }
  static void serialize(const Root& root, std::vector<uint8_t>& out) { write(root, out); }
};

void logNullRoot() {
  HALVEX_LOG_ERROR(coreLogger(), "insertintoTLETrie_2D_88", "Root is null in insertintoTLETrie_2D_88.");
}

void logUnequalLengths() {
  HALVEX_LOG_ERROR(coreLogger(), "execCreateAndInsert_2D", "Length of Dimension-1 and Dimension-2 is not equal");
}

}  // namespace

void insertintoTLETrie_2D_88(Root2DxF* root, uint32_t key, uint32_t slot, uint32_t mask, uint64_t* trieSize) {
  if (!root) {
    logNullRoot();
    return;
  }
  // Classes 2 and 5 are both regular: slot 2 * 8 + 5 = 21, mask 3, 16-bit key. Classes 2 and 0
  // give slot 16, mask 2 and the 8-bit code of dimension 1 alone.
  halvex::core::schema::trie2d::insertTLE2D<Codec2DxF::kBits>(*root, key, slot, mask, *trieSize);
}

std::unique_ptr<Root2DxF> execCreateAndInsert_2D(const QuenArray& dim1, const QuenArray& dim2, uint64_t& trieSize,
                                                 std::unique_ptr<SpecialValueCounts>& counts, bool default_mode) {
  int32_t rows = dim1.length;
  // Lengths 5 and 3 give the trie of the first 3 rows; the other two are not counted at all, not
  // even as special values.
  if (dim1.length != dim2.length) {
    logUnequalLengths();
    rows = std::min(dim1.length, dim2.length);  // never read past the shorter column
  }
  return fill2D<Codec2DxF>(dim1, dim2, rows, trieSize, counts, default_mode);
}

std::vector<uint8_t> buildBuffer_2DxF(const Root2DxF& root, const SpecialValueCounts& counts, uint64_t trieSize) {
  return halvex::core::schema::buildBuffer<Policy2DxF>(root, counts, trieSize);
}

std::vector<uint8_t> generate_2DxF(const QuenArray& dim1, const QuenArray& dim2, bool default_mode) {
  const QuenArray* arrays[] = {&dim1, &dim2};
  return halvex::core::schema::runGeneration<Policy2DxF>(arrays, default_mode,
                                                        HALVEX_LOG_SITE("generate_2DxF"));
}

namespace halvex::core::schema::trie2d {

std::vector<uint8_t> Generator2DxF::generate(const std::vector<const QuenArray*>& arrays, bool default_mode) {
  if (arrays.size() != 2) throw std::invalid_argument("Expected exactly 2 arrays for 2D generation");
  return generate_2DxF(*arrays[0], *arrays[1], default_mode);
}

}  // namespace halvex::core::schema::trie2d
