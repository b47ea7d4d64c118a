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
#include "schema/RowStep.h"

namespace {

using halvex::core::common::ConfigRow;
using halvex::core::schema::classifyRow;

// Rows of N sampled columns (special values, extremes, subnormals, random magnitudes) through classifyRow, and
// the slot, mask, key and special counts the codec functions give for them one by one.
template <uint8_t Wire, int N>
void expectRowStep(const bruteforce::MultiDimCodec& reference, bool mode) {
  using Codec = typename ConfigRow<Wire>::Codec;
  SCOPED_TRACE(std::string(ConfigRow<Wire>::kName) + (mode ? " default" : ""));
  std::vector<std::vector<double>> cols;
  for (int d = 0; d < N; ++d) cols.push_back(bruteforce::sampleColumn<double>(400, 100 * Wire + d));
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
      slot = slot << 3 | cls;
      const bool special = cls == 0 || cls == 1 || cls == 4 || cls == 7;
      if (!special) regular.push_back(reference.chunk(bits, mode));
      expected.nan += cls == 0;
      expected.pos_inf += cls == 1;
      expected.pos_zero += cls == 4;
      expected.neg_inf += cls == 7;
    }
    const auto row = classifyRow<Codec, N>(x, counts, mode);
    ASSERT_EQ(row.slot, slot) << "row " << i;
    EXPECT_EQ(row.mask, bruteforce::regularMask(slot, N)) << "row " << i;
    const uint64_t key = regular.empty() ? 0 : regular.size() == 1 ? regular[0] : reference.combine(regular);
    EXPECT_EQ(row.key, key) << "row " << i;
  }
  EXPECT_EQ(counts->nan_count, expected.nan);
  EXPECT_EQ(counts->pos_inf_count, expected.pos_inf);
  EXPECT_EQ(counts->neg_inf_count, expected.neg_inf);
  EXPECT_EQ(counts->pos_zero_count, expected.pos_zero);
  EXPECT_EQ(counts->neg_zero_count, 0u);
}

}  // namespace

TEST(RowStep, TwoToFourDimensionsMatchTheCodecFunctions) {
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
  const std::unique_ptr<SpecialValueCounts> none;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const auto row = classifyRow<Codec, 4>({nan, 1.5, 0.0, -2.0}, none, true);
  EXPECT_EQ(row.slot, 0u << 9 | 2u << 6 | 4u << 3 | 6u);
  EXPECT_EQ(row.mask, 0b0101u);
  EXPECT_EQ(row.key, combine_chunks_10b(encode_chunk_10b(doubleToBits(1.5), true),
                                        encode_chunk_10b(doubleToBits(-2.0), true)));
}
