/*
 * Builds a complete 2DxPc buffer from two equally long columns. Generator2DxPc checks the array
 * count, and runGeneration then works through Policy2DxPc, which supplies the fill and serialize
 * steps. The fill creates a zeroed root and dispatches once on the two element types; after that a
 * row is converted to double, classified into a root slot, mask and key, and counted along a path
 * below that slot. The running trie size is shared by the fill and the row loop and can end the
 * loop early.
 */
#include "halvex-core-internal/src/schema/trie2d/2DxPc.h"

#include <stdexcept>

#include "common/BitCodec.h"
#include "common/Logger.h"
#include "common/ValueCodec.h"
#include "registry/ConfigTable.h"
#include "registry/ConfigWire.h"
#include "registry/GeneratorRegistry.h"
#include "halvex-core-internal/src/schema/CompactPath.h"
#include "schema/GenerationRun.h"
#include "schema/SizeStop.h"
#include "schema/detail/RowStep.h"
#include "halvex-core-internal/src/schema/trie2d/CompactPayload2D.h"

using ::halvex::core::serdes::bumpSlot;
using ::halvex::core::serdes::makeZeroNode;

namespace halvex::core::internal::schema::trie2d {

namespace {

// The table's codec: 10-bit Precise codes and their combined keys.
using Codec = registry::ConfigRow<0x12>::Codec;

constexpr const char* kRowLoop =
    "halvex::core::internal::schema::trie2d::execCreateAndInsert_2D_20::<lambda_1>::()::<lambda_1>::operator ()";

// Below the root: one regular value 8 + 2 bits of its code, two 8 + 6 + 6 bits of the combined key.
void insertCompact2D(Root2DxPc& root, uint64_t key, uint32_t slot, uint32_t mask, uint64_t& trie_size) {
  // Checked before bumpSlot, so a bad slot throws with the trie and its size unchanged.
  if (slot >= Root2DxPc::kSlots) throw std::out_of_range("invalid bitset position");
  bumpSlot(root, slot);
  // Mask 1 or 2 means one regular value and a 10-bit key: code 321 splits into 80 and 1. With both
  // regular, codes 321 (m 5, p 1) and 386 (m 6, p 2) pack to 352322 and split into 86, 1 and 2,
  // which is both magnitudes together and then each precision. Mask 0 has no path and stays a
  // count in the root slot.
  switch (mask) {
    case 1:
    case 2: countCompactPath<8, 2>(root, slot, key, trie_size); break;
    case 3: countCompactPath<8, 6, 6>(root, slot, key, trie_size); break;
    default: break;
  }
}

// What every row of one fill shares.
struct Rows2D20 {
  Root2DxPc* root;
  uint64_t* trie_size;
  // Points at the caller's unique_ptr as const: a row can update the counts but cannot replace the
  // object that holds them.
  const std::unique_ptr<SpecialValueCounts>* counts;
  bool default_mode;
};

// Classifies, codes, counts and inserts one converted row: compiled once, called by all 16 row-loop instances.
HALVEX_NOINLINE void insertRow2D20(const Rows2D20& rows, double v1, double v2) {
  const auto row = ::halvex::core::schema::classifyRow<Codec, 2>({v1, v2}, *rows.counts, rows.default_mode);
  insertCompact2D(*rows.root, row.key, row.slot, row.mask, *rows.trie_size);
}

// The row loop: one instance per pair of element types, converting only.
template <class T1, class T2>
void insertRows_2D_20(const T1* dim1, const T2* dim2, int32_t row_count, const Rows2D20& rows) {
  using ::halvex::core::schema::toDouble;
  for (int32_t i = 0; i < row_count; ++i) {
    insertRow2D20(rows, toDouble(dim1[i]), toDouble(dim2[i]));
    // Tested after the insert, so the row that crosses the limit is already in the trie; a size
    // equal to the limit lets the loop go on.
    if (*rows.trie_size > kTrieSizeThreshold) {
      static constexpr common::SourceLoc kStop = HALVEX_LOG_SITE(kRowLoop);
      ::halvex::core::schema::logSizeStop(kStop, i, dim1[i], dim2[i]);
      return;
    }
  }
}

// Name, byte, dimensions and root type from the configuration table.
struct Policy2DxPc : registry::ConfigRow<0x12> {
  static std::unique_ptr<Root> fill(const QuenArray* const* arrays, std::unique_ptr<SpecialValueCounts>& counts,
                                    uint64_t& trie_size, bool default_mode) {
    return execCreateAndInsert_2D_20(*arrays[0], *arrays[1], trie_size, counts, default_mode);
  }
  static void serialize(const Root& root, std::vector<uint8_t>& out) { serialize_2DxPc(root, out); }
};

}  // namespace

void insertintoTLETrie_2D(Root2DxPc* root, uint32_t key, uint32_t slot, uint32_t mask, uint64_t* trie_size) {
  if (root == nullptr) {
    HALVEX_LOG_ERROR(common::coreLogger(), "halvex::core::internal::schema::trie2d::insertintoTLETrie_2D",
                     "Root is null in insertintoTLETrie_2D.");
    return;
  }
  insertCompact2D(*root, key, slot, mask, *trie_size);
}

std::unique_ptr<Root2DxPc> execCreateAndInsert_2D_20(const QuenArray& dim1, const QuenArray& dim2,
                                                     uint64_t& trie_size,
                                                     std::unique_ptr<SpecialValueCounts>& counts,
                                                     bool default_mode) {
  if (dim1.length != dim2.length) throw std::invalid_argument("Dimensions must be of equal length");
  auto root = makeZeroNode<Root2DxPc>();
  // Added to the caller's running total, not assigned, so whatever it already holds counts towards
  // the limit.
  trie_size += Root2DxPc::kWeight;
  // Borrows the root, the size and the counts, which all outlive the dispatch. The unique_ptr
  // keeps ownership of the root, so an exception from a row releases it.
  const Rows2D20 rows{root.get(), &trie_size, &counts, default_mode};
  ::halvex::core::schema::dispatchTypes(
      [&](auto p1, auto p2) { insertRows_2D_20(p1, p2, dim1.length, rows); }, dim1, dim2);
  return root;
}

std::vector<uint8_t> generate_2d_866(const QuenArray& dim1, const QuenArray& dim2, bool default_mode) {
  const QuenArray* arrays[] = {&dim1, &dim2};
  return ::halvex::core::schema::runGeneration<Policy2DxPc>(
      arrays, default_mode, HALVEX_LOG_SITE("halvex::core::internal::schema::trie2d::generate_2d_866"));
}

std::vector<uint8_t> Generator2DxPc::generate(const std::vector<const QuenArray*>& arrays, bool default_mode) {
  // Has to come before the indexing below; both pointers are dereferenced there and must not be
  // null.
  if (arrays.size() != 2) throw std::invalid_argument("Generator2DxPc requires exactly 2 input arrays");
  return generate_2d_866(*arrays[0], *arrays[1], default_mode);
}

void registerGenerator2DxPc() {
  api::GeneratorRegistry::instance().add(common::kConfig2DxPc, registry::ConfigRow<0x12>::kParams,
                                         api::make_factory<Generator2DxPc>());
}

}  // namespace halvex::core::internal::schema::trie2d
