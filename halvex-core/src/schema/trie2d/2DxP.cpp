/*
 * Builds the two-column buffer of the configuration in table row 0x11. Generator2DxP checks that
 * there are two arrays, and generate_2DxP passes them in dimension order to runGeneration with
 * Policy2DxP. The fill insists on equal lengths and throws otherwise, where the 2DxF fill logs and
 * shortens. Root, special counts and trie size come out of one fill and go together into the
 * output step.
 */
#include "schema/trie2d/2DxP.h"

#include <stdexcept>

#include "common/Logger.h"
#include "registry/ConfigTable.h"
#include "schema/GenerationRun.h"

using halvex::core::common::coreLogger;
using halvex::core::schema::trie2d::Codec2DxP;
using halvex::core::schema::trie2d::fill2D;

namespace {

struct Policy2DxP : halvex::core::registry::ConfigRow<0x11> {
  static std::unique_ptr<Root> fill(const QuenArray* const* arrays, std::unique_ptr<SpecialValueCounts>& counts,
                                    uint64_t& trie_size, bool default_mode) {
    return execCreateAndInsert_2D_2x10(*arrays[0], *arrays[1], trie_size, counts, default_mode);
  }
  // The root type picks the overload of write, so a changed table row needs a matching one.
  static void serialize(const Root& root, std::vector<uint8_t>& out) { write(root, out); }
};

void logNullRoot() {
  HALVEX_LOG_ERROR(coreLogger(), "insertintoTLETrie_2D_option3", "Root is null in insertintoTLETrie_2D_option3.");
}

}  // namespace

void insertintoTLETrie_2D_option3(Root2DxP* root, uint32_t key, uint32_t slot, uint32_t mask, uint64_t* trieSize) {
  // A null root leaves trieSize untouched and the row uncounted; the log entry is the only trace.
  // trieSize itself is dereferenced below without a test, so it must point to a live total.
  if (!root) {
    logNullRoot();
    return;
  }
  halvex::core::schema::trie2d::insertTLE2D<Codec2DxP::kBits>(*root, key, slot, mask, *trieSize);
}

std::unique_ptr<Root2DxP> execCreateAndInsert_2D_2x10(const QuenArray& dim1, const QuenArray& dim2, uint64_t& trieSize,
                                                      std::unique_ptr<SpecialValueCounts>& counts, bool default_mode) {
  // Thrown before the fill starts, so trieSize and counts keep the values they came in with.
  if (dim1.length != dim2.length) throw std::invalid_argument("Dimensions must be of equal length");
  // Either length would do here, as the test above made them equal; it bounds the reads of both
  // columns.
  return fill2D<Codec2DxP>(dim1, dim2, dim1.length, trieSize, counts, default_mode);
}

std::vector<uint8_t> buildBuffer_2DxP(const Root2DxP& root, const SpecialValueCounts& counts, uint64_t trieSize) {
  return halvex::core::schema::buildBuffer<Policy2DxP>(root, counts, trieSize);
}

std::vector<uint8_t> generate_2DxP(const QuenArray& dim1, const QuenArray& dim2, bool default_mode) {
  const QuenArray* arrays[] = {&dim1, &dim2};
  return halvex::core::schema::runGeneration<Policy2DxP>(arrays, default_mode,
                                                        HALVEX_LOG_SITE("generate_2DxP"));
}

namespace halvex::core::schema::trie2d {

std::vector<uint8_t> Generator2DxP::generate(const std::vector<const QuenArray*>& arrays, bool default_mode) {
  // Both elements are read below, so a shorter vector must be stopped here; a longer one is
  // refused too, not cut.
  if (arrays.size() != 2) throw std::invalid_argument("Expected exactly 2 arrays for 2D generation");
  return generate_2DxP(*arrays[0], *arrays[1], default_mode);
}

}  // namespace halvex::core::schema::trie2d
