// The per-row step of the two- to four-dimensional fills against the codec functions, row by row.

#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "BruteForce.h"
#include "registry/ConfigTable.h"
#include "schema/detail/RowStep.h"
#include "schema/trie2d/2DxF.h"
#include "schema/trie2d/2DxP.h"
#include "halvex-core-internal/src/schema/trie2d/2DxPc.h"
#include "halvex-core-internal/src/schema/trie2d/CompactPayload2D.h"
#include "schema/trie3d/3DxF.h"
#include "schema/trie3d/3DxP.h"
#include "halvex-core-internal/src/schema/trie3d/3DxPc.h"
#include "halvex-core-internal/src/schema/trie3d/CompactPayload3D.h"
#include "schema/trie4d/4DxF.h"
#include "schema/trie4d/4DxP.h"
#include "halvex-core-internal/src/schema/trie4d/4DxPc.h"
#include "halvex-core-internal/src/schema/trie4d/CompactPayload4D.h"
#include "serdes/trie2d/2DxF.h"
#include "serdes/trie2d/2DxP.h"
#include "serdes/trie3d/3DxF.h"
#include "serdes/trie3d/3DxP.h"
#include "serdes/trie4d/4DxF.h"
#include "serdes/trie4d/4DxP.h"

namespace {

using halvex::core::registry::ConfigRow;
using halvex::core::schema::classifyRow;

// Rows of N sampled columns (special values, extremes, subnormals, random magnitudes) through classifyRow, and
// the slot, mask, key and special counts the codec functions give for them one by one.
template <uint8_t Wire, int N>
void expectRowStep(const bruteforce::MultiDimCodec& reference, bool mode) {
  using Codec = typename ConfigRow<Wire>::Codec;
  SCOPED_TRACE(std::string(ConfigRow<Wire>::kName) + (mode ? " default" : ""));
  std::vector<std::vector<double>> cols;
  // The seed differs by configuration and by column, so columns are not copies of each other: wire
  // 0x11 is 17 and gives seeds 1700 and 1701.
  for (int d = 0; d < N; ++d) cols.push_back(bruteforce::sampleColumn<double>(400, 100 * Wire + d));
  // One record for all rows: classifyRow adds to it, and the totals are compared after the loop.
  auto counts = std::make_unique<SpecialValueCounts>();
  bruteforce::Specials expected;
  for (std::size_t i = 0; i < cols[0].size(); ++i) {
    double x[N];
    uint32_t slot = 0;
    std::vector<uint32_t> regular;
    for (int d = 0; d < N; ++d) {
      x[d] = cols[d][i];
      const uint64_t bits = doubleToBits(x[d]);
      const uint32_t cls = encodeTLE(bits).cls();
      // Three bits per column, the first column ending up highest. Classes 2 and 4 in two
      // dimensions give 2 * 8 + 4 = 20.
      slot = slot << 3 | cls;
      // These four classes are NaN, plus infinity, zero and minus infinity, as the sums below
      // show. They are fully described by the slot and add no chunk to the key.
      const bool special = cls == 0 || cls == 1 || cls == 4 || cls == 7;
      if (!special) regular.push_back(reference.chunk(bits, mode));
      expected.nan += cls == 0;
      expected.pos_inf += cls == 1;
      expected.pos_zero += cls == 4;
      expected.neg_inf += cls == 7;
    }
    const auto row = classifyRow<Codec, N>(x, counts, mode);
    // ASSERT stops at the first wrong slot, since the expected mask is derived from it and further
    // messages would add nothing.
    ASSERT_EQ(row.slot, slot) << "row " << i;
    EXPECT_EQ(row.mask, bruteforce::regularMask(slot, N)) << "row " << i;
    // With no regular column the key is 0, with one it is that column's chunk unchanged, and only
    // two or more chunks are combined, in column order.
    const uint64_t key = regular.empty() ? 0 : regular.size() == 1 ? regular[0] : reference.combine(regular);
    EXPECT_EQ(row.key, key) << "row " << i;
  }
  EXPECT_EQ(counts->nan_count, expected.nan);
  EXPECT_EQ(counts->pos_inf_count, expected.pos_inf);
  EXPECT_EQ(counts->neg_inf_count, expected.neg_inf);
  EXPECT_EQ(counts->pos_zero_count, expected.pos_zero);
  // Zeros share class 4 whatever their sign and go into pos_zero_count, so this field has to stay
  // 0.
  EXPECT_EQ(counts->neg_zero_count, 0u);
}

}  // namespace

TEST(RowStep, TwoToFourDimensionsMatchTheCodecFunctions) {
  // Both modes are run because the flag is passed to the chunk encoding and to classifyRow alike,
  // and the two must agree on it.
  for (bool mode : {true, false}) {
    expectRowStep<0x10, 2>(bruteforce::kFast2D, mode);
    expectRowStep<0x11, 2>(bruteforce::kPrecise, mode);
    expectRowStep<0x20, 3>(bruteforce::kFast, mode);
    expectRowStep<0x21, 3>(bruteforce::kPrecise, mode);
    expectRowStep<0x30, 4>(bruteforce::kFast, mode);
    expectRowStep<0x31, 4>(bruteforce::kPrecise, mode);
  }
}

// A null counters record counts nothing; the mask still follows the classes in the slot.
TEST(RowStep, MaskFollowsTheClassesWithoutCounters) {
  using Codec = ConfigRow<0x31>::Codec;
  // An empty pointer, not a record of zeros: classifyRow has to test it before counting the NaN
  // and the zero in this row.
  const std::unique_ptr<SpecialValueCounts> none;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const auto row = classifyRow<Codec, 4>({nan, 1.5, 0.0, -2.0}, none, true);
  // The classes are 0, 2, 4 and 6 in column order, so the slot is 0 + 128 + 32 + 6 = 166.
  EXPECT_EQ(row.slot, 0u << 9 | 2u << 6 | 4u << 3 | 6u);
  // The first column has the highest of the four bits. The second and fourth values, 1.5 and -2.0,
  // are regular, which sets bits 2 and 0.
  EXPECT_EQ(row.mask, 0b0101u);
  // Only the two regular values enter the key, 1.5 first because its column comes first; the NaN
  // and the zero leave no gap.
  EXPECT_EQ(row.key, combine_chunks_10b(encode_chunk_10b(doubleToBits(1.5), true),
                                        encode_chunk_10b(doubleToBits(-2.0), true)));
}

namespace {

namespace c2 = halvex::core::internal::schema::trie2d;
namespace c3 = halvex::core::internal::schema::trie3d;
namespace c4 = halvex::core::internal::schema::trie4d;

// Result of a fill in a form that does not depend on the root type, so that one test can compare
// all configurations.
struct FilledTrie {
  std::vector<uint8_t> payload;
  uint64_t trie_size = 0;
};

using Columns = std::vector<QuenArray>;
using FillOf = FilledTrie (*)(const Columns&, std::unique_ptr<SpecialValueCounts>&);

// Serializes while the root is still alive: it belongs to the calling lambda and is freed on
// return, after which only bytes and size are left. The size is passed by value, so the fill must
// have finished before this call.
template <class Root, class Serialize>
FilledTrie filled(const Root& root, uint64_t size, Serialize serialize) {
  FilledTrie t;
  t.trie_size = size;
  serialize(root, t.payload);
  return t;
}

// Adapters that give the fills one signature, although some return the root, some set it by
// reference and one takes the size by address. The lambdas capture nothing, which is what lets
// them convert to plain function pointers. Each one uses only as many leading columns as it has
// dimensions.
const std::pair<const char*, FillOf> kFills[] = {
    {"2DxF",
     [](const Columns& c, std::unique_ptr<SpecialValueCounts>& n) {
       uint64_t size = 0;
       auto root = execCreateAndInsert_2D(c[0], c[1], size, n, true);
       return filled(*root, size, [](const auto& r, auto& o) { serialize_2DxF(r, o, true); });
     }},
    {"2DxP",
     [](const Columns& c, std::unique_ptr<SpecialValueCounts>& n) {
       uint64_t size = 0;
       auto root = execCreateAndInsert_2D_2x10(c[0], c[1], size, n, true);
       return filled(*root, size, [](const auto& r, auto& o) { serialize_2DxP(r, o, true); });
     }},
    {"2DxPc",
     [](const Columns& c, std::unique_ptr<SpecialValueCounts>& n) {
       uint64_t size = 0;
       auto root = c2::execCreateAndInsert_2D_20(c[0], c[1], size, n, true);
       return filled(*root, size, [](const auto& r, auto& o) { serialize_2DxPc(r, o); });
     }},
    {"3DxF",
     [](const Columns& c, std::unique_ptr<SpecialValueCounts>& n) {
       uint64_t size = 0;
       // Starts null and is set by the fill, which takes it by reference; it is dereferenced only
       // afterwards.
       std::unique_ptr<Root3DxF> root;
       execCreateAndInsert_3D_888(root, c[0], c[1], c[2], size, n, true);
       return filled(*root, size, [](const auto& r, auto& o) { serialize_3DxF(r, o, true); });
     }},
    {"3DxP",
     [](const Columns& c, std::unique_ptr<SpecialValueCounts>& n) {
       uint64_t size = 0;
       std::unique_ptr<Root3DxP> root;
       execCreateAndInsert_3D_3x10(root, c[0], c[1], c[2], size, n, true);
       return filled(*root, size, [](const auto& r, auto& o) { serialize_3DxP(r, o, true); });
     }},
    {"3DxPc",
     [](const Columns& c, std::unique_ptr<SpecialValueCounts>& n) {
       uint64_t size = 0;
       auto root = c3::execCreateAndInsert3D5x6(c[0], c[1], c[2], size, n, true);
       return filled(*root, size, [](const auto& r, auto& o) { serialize_3DxPc(r, o); });
     }},
    {"4DxF",
     [](const Columns& c, std::unique_ptr<SpecialValueCounts>& n) {
       uint64_t size = 0;
       auto root = execCreateAndInsert_4D_4x8(c[0], c[1], c[2], c[3], size, n, true);
       return filled(*root, size, [](const auto& r, auto& o) { serialize_4DxF(r, o, true); });
     }},
    {"4DxP",
     [](const Columns& c, std::unique_ptr<SpecialValueCounts>& n) {
       uint64_t size = 0;
       auto root = execCreateAndInsert_4D_4x10(c[0], c[1], c[2], c[3], size, n, true);
       return filled(*root, size, [](const auto& r, auto& o) { serialize_4DxP(r, o, true); });
     }},
    {"4DxPc",
     [](const Columns& c, std::unique_ptr<SpecialValueCounts>& n) {
       uint64_t size = 0;
       // Here the size is passed as a pointer, unlike in the other fills.
       auto root = c4::execCreateAndInsert_4D_5x8(c[0], c[1], c[2], c[3], &size, n, true);
       return filled(*root, size, [](const auto& r, auto& o) { serialize_4DxPc(r, o, true); });
     }},
};

}  // namespace

// A fill handed no counters record counts nothing and builds the trie it builds with one: the masks come from
// the classes, so special values stay out of the keys and every row keeps its slot's depth.
TEST(RowStep, FillsWithoutCountersBuildTheSameTrie) {
  std::vector<std::vector<double>> values;
  // Four columns are enough for the largest configuration, and the seeds 70 to 73 keep them
  // different and repeatable.
  for (int d = 0; d < 4; ++d) values.push_back(bruteforce::sampleColumn<double>(600, 70 + d));
  Columns columns;
  // The loop variable is a reference so that a view pointing into the data refers to values, which
  // outlives every fill, and not to a copy that ends with the iteration.
  for (const auto& v : values) columns.push_back(bruteforce::view(v));
  for (const auto& [name, fill] : kFills) {
    SCOPED_TRACE(name);
    auto counts = std::make_unique<SpecialValueCounts>();
    const FilledTrie with = fill(columns, counts);
    // The fill gets the pointer itself by reference and could empty it, so this is checked before
    // counts is read.
    ASSERT_TRUE(counts);
    // Makes sure the samples hold special values in the columns used; without any, equal tries
    // would prove nothing about how they are handled.
    EXPECT_GT(counts->nan_count + counts->pos_inf_count + counts->neg_inf_count + counts->pos_zero_count, 0u);
    std::unique_ptr<SpecialValueCounts> none;
    const FilledTrie without = fill(columns, none);
    // The fill must not create a record of its own when it is handed none.
    EXPECT_FALSE(none);
    EXPECT_EQ(without.trie_size, with.trie_size);
    // Equal bytes mean equal tries as far as they are stored: a special value that slipped into a
    // key in one of the two runs would change the payload.
    EXPECT_EQ(without.payload, with.payload);
  }
}
