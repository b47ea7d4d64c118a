#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "common/ValueCodec.h"

namespace {

double fromBits(uint64_t bits) {
  double v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

struct CodecRow {
  const char* label;
  double value;
  bool default_mode;
  uint32_t tle_class;
  uint32_t chunk10, m10, p10;
  uint32_t chunk8, m8, p8;
  uint32_t key13, key16, key20;
};

const double kLargest = std::numeric_limits<double>::max();
const double kSmallestSubnormal = std::numeric_limits<double>::denorm_min();

const CodecRow kWorkedExamples[] = {
    {"1.0", 1.0, true, 2, 960, 15, 0, 224, 7, 0, 1920, 15360, 245760},
    {"0.75", 0.75, true, 3, 640, 10, 0, 226, 7, 2, 3328, 26624, 425984},
    {"0.75 plain", 0.75, false, 3, 608, 9, 32, 230, 7, 6, 3264, 26112, 417792},
    {"3.0", 3.0, true, 2, 608, 9, 32, 230, 7, 6, 1216, 9728, 155648},
    {"-2.5", -2.5, true, 6, 592, 9, 16, 229, 7, 5, 5280, 42240, 675840},
    {"0.5", 0.5, true, 3, 960, 15, 0, 224, 7, 0, 3968, 31744, 507904},
    {"0.5 plain", 0.5, false, 3, 576, 9, 0, 228, 7, 4, 3200, 25600, 409600},
    {"1.5", 1.5, true, 2, 640, 10, 0, 226, 7, 2, 1280, 10240, 163840},
    {"1.03125", 1.03125, true, 2, 896, 14, 0, 224, 7, 0, 1792, 14336, 229376},
    {"1024.0", 1024.0, true, 2, 400, 6, 16, 200, 6, 8, 800, 6400, 102400},
    {"0.001", 0.001, true, 3, 392, 6, 8, 196, 6, 4, 2832, 22659, 362545},
    {"largest finite", kLargest, true, 2, 63, 0, 63, 31, 0, 31, 127, 1023, 16383},
    {"smallest subnormal", kSmallestSubnormal, true, 3, 63, 0, 63, 31, 0, 31, 2175, 17404, 278464},
};

TEST(ValueCodec, WorkedExamples) {
  for (const CodecRow& row : kWorkedExamples) {
    SCOPED_TRACE(row.label);
    const uint64_t bits = doubleToBits(row.value);
    EXPECT_EQ(encodeTLE(bits).cls(), row.tle_class);

    const uint32_t c10 = encode_chunk_10b(bits, row.default_mode);
    EXPECT_EQ(c10, row.chunk10);
    EXPECT_EQ(c10 >> 6, row.m10);
    EXPECT_EQ(c10 & 63u, row.p10);

    const uint32_t c8 = encode_chunk_8b(bits, row.default_mode);
    EXPECT_EQ(c8, row.chunk8);
    EXPECT_EQ(c8 >> 5, row.m8);
    EXPECT_EQ(c8 & 31u, row.p8);

    EXPECT_EQ(encode_key_13b(bits, row.default_mode), row.key13);
    EXPECT_EQ(encode_key_16b(bits, row.default_mode), row.key16);
    EXPECT_EQ(encode_key_20b(bits, row.default_mode), row.key20);
  }
}

TEST(ValueCodec, EncodeTLEClasses) {
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    uint64_t bits;
    uint32_t cls;
  } cases[] = {
      {doubleToBits(std::nan("")), 0},
      {0xFFF8000000000000ULL, 0},  // NaN with the sign bit set
      {0x7FF0000000000001ULL, 0},  // signalling payload
      {0xFFFFFFFFFFFFFFFFULL, 0},
      {doubleToBits(inf), 1},
      {doubleToBits(-inf), 7},
      {doubleToBits(0.0), 4},
      {doubleToBits(-0.0), 4},
      {doubleToBits(1.0), 2},
      {doubleToBits(kLargest), 2},
      {doubleToBits(std::nextafter(1.0, 0.0)), 3},
      {doubleToBits(kSmallestSubnormal), 3},
      {0x000FFFFFFFFFFFFFULL, 3},  // largest subnormal
      {doubleToBits(-1.0), 6},
      {doubleToBits(-kLargest), 6},
      {doubleToBits(std::nextafter(-1.0, 0.0)), 5},
      {doubleToBits(-kSmallestSubnormal), 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.bits);
    const TLEValue t = encodeTLE(c.bits);
    EXPECT_EQ(t.cls(), c.cls);
    EXPECT_EQ(t.value, c.cls);  // nothing set above the class bits
  }
}

// m = 15 spans [1, 1 + 2^-5); p carries fraction bits 2^-6 .. 2^-11.
TEST(ValueCodec, PreciseChunkNearOne) {
  for (uint32_t k = 0; k < 64; ++k) {
    const double v = 1.0 + k * std::ldexp(1.0, -11);
    EXPECT_EQ(encode_chunk_10b(doubleToBits(v), true), 960 + k) << v;
    // Bits below 2^-11 do not reach the chunk.
    EXPECT_EQ(encode_chunk_10b(doubleToBits(std::nextafter(v + std::ldexp(1.0, -11), 0.0)), true), 960 + k);
  }
  EXPECT_EQ(encode_chunk_10b(doubleToBits(1.0 + std::ldexp(1.0, -5)), true) >> 6, 14u);
  // In default mode 0.5 shares 1.0's chunk; class and key tell them apart.
  EXPECT_EQ(encode_chunk_10b(doubleToBits(0.5), true), encode_chunk_10b(doubleToBits(1.0), true));
  EXPECT_NE(encodeTLE(doubleToBits(0.5)).cls(), encodeTLE(doubleToBits(1.0)).cls());
  EXPECT_NE(encode_key_13b(doubleToBits(0.5), true), encode_key_13b(doubleToBits(1.0), true));
}

struct BinCase {
  double value;  // magnitude at least 1
  uint32_t chunk10;
  uint32_t chunk8;
};

// One value per bin row of the 10-bit and 8-bit chunk layouts.
std::vector<BinCase> binCases() {
  std::vector<BinCase> cases;
  // d 512..1023 (10-bit m 0: 8 binades per bin; 8-bit m 0: 16 binades per bin).
  for (int d = 512; d <= 1023; d += 8) cases.push_back({std::ldexp(1.0, d), uint32_t(d >> 3) & 63u, uint32_t(d >> 4) & 31u});
  // d 64..127: 10-bit m 3, one binade per bin; 8-bit m 3 (d 64..127, two binades per bin).
  for (int d = 64; d <= 127; ++d) cases.push_back({std::ldexp(1.0, d), 3 * 64 + (d & 63u), 3 * 32 + ((d >> 1) & 31u)});
  // d 16..31: 10-bit m 5, low 4 bits of d then top 2 fraction bits; 8-bit m 5, low 4 bits of d then 1.
  for (int d = 16; d <= 31; ++d) {
    for (uint32_t f = 0; f < 4; ++f) {
      cases.push_back({std::ldexp(1.0 + f / 4.0, d), 5 * 64 + ((d & 15u) << 2) + f, 5 * 32 + ((d & 15u) << 1) + (f >> 1)});
    }
  }
  // d 0..7: 8-bit m 7, low three bits of d, then fraction bits 51 and 50. 10-bit: d 0 by the
  // fraction's leading bit, d 1 m 9, d 2..3 m 8, d 4..7 m 7 (low 9 - m bits of d, then m - 3 fraction bits).
  const uint32_t kDZero10[4] = {960, 704, 640, 672};
  for (int d = 0; d <= 7; ++d) {
    for (uint32_t f = 0; f < 4; ++f) {
      const uint32_t du = static_cast<uint32_t>(d);
      const uint32_t c10 = d == 0   ? kDZero10[f]
                           : d == 1 ? 9 * 64 + (f << 4)
                           : d <= 3 ? 8 * 64 + ((du & 1u) << 5) + (f << 3)
                                    : 7 * 64 + ((du & 3u) << 4) + (f << 2);
      cases.push_back({std::ldexp(1.0 + f / 4.0, d), c10, 7 * 32 + (du << 2) + f});
    }
  }
  // d 1: 10-bit m 9, fraction bits 51..46.
  for (uint32_t f = 0; f < 64; ++f) cases.push_back({2.0 * (1.0 + f / 64.0), 9 * 64 + f, 7 * 32 + 4 + (f >> 4)});
  // d 0, leading fraction bit at 61 - m for m 10..14: p holds the six bits below it.
  for (int m = 10; m <= 14; ++m) {
    for (uint32_t q = 0; q < 64; q += 7) {
      const double v = 1.0 + std::ldexp(1.0, 9 - m) + q * std::ldexp(1.0, 3 - m);
      cases.push_back({v, uint32_t(m) * 64 + q, 7 * 32 + (m == 10 ? 2u + (q >> 5) : m == 11 ? 1u : 0u)});
    }
  }
  return cases;
}

TEST(ValueCodec, ChunkBins) {
  for (const BinCase& c : binCases()) {
    SCOPED_TRACE(c.value);
    // Magnitude >= 1: same codes in both modes and for both signs.
    for (bool mode : {true, false}) {
      EXPECT_EQ(encode_chunk_10b(doubleToBits(c.value), mode), c.chunk10);
      EXPECT_EQ(encode_chunk_10b(doubleToBits(-c.value), mode), c.chunk10);
      EXPECT_EQ(encode_chunk_8b(doubleToBits(c.value), mode), c.chunk8);
      EXPECT_EQ(encode_chunk_8b(doubleToBits(-c.value), mode), c.chunk8);
    }
    // In default mode [2^-(d+1), 2^-d) codes like [2^d, 2^(d+1)).
    const int d = std::ilogb(c.value);
    if (d <= 1021) {  // the mirror stays normal
      const double mirror = std::ldexp(c.value, -2 * d - 1);
      ASSERT_EQ(std::ilogb(mirror), -d - 1);
      EXPECT_EQ(encode_chunk_10b(doubleToBits(mirror), true), c.chunk10);
      EXPECT_EQ(encode_chunk_8b(doubleToBits(-mirror), true), c.chunk8);
    }
  }
}

// Special inputs still code with m held at 0 or more: ±0 lands in the last m = 0 bin, infinities
// and NaN in chunk 0.
TEST(ValueCodec, ChunksOfSpecialValues) {
  const uint64_t inputs[] = {doubleToBits(0.0), doubleToBits(-0.0),
                             doubleToBits(std::numeric_limits<double>::infinity()),
                             doubleToBits(-std::numeric_limits<double>::infinity()),
                             0x7FF8000000000000ULL, 0xFFF8000000000000ULL, 0x7FF0000000000001ULL,
                             0xFFFFFFFFFFFFFFFFULL};
  const uint32_t chunk10[] = {63, 63, 0, 0, 0, 0, 0, 0};
  const uint32_t chunk8[] = {31, 31, 0, 0, 0, 0, 0, 0};
  for (size_t i = 0; i < std::size(inputs); ++i) {
    for (bool mode : {true, false}) {
      SCOPED_TRACE(testing::Message() << std::hex << inputs[i] << " mode " << mode);
      EXPECT_EQ(encode_chunk_10b(inputs[i], mode), chunk10[i]);
      EXPECT_EQ(encode_chunk_8b(inputs[i], mode), chunk8[i]);
    }
  }
}

TEST(ValueCodec, SubnormalsAreRegularWithMagnitudeZero) {
  const uint64_t subnormals[] = {1, 2, 0x0000000100000000ULL, 0x0008000000000000ULL, 0x000FFFFFFFFFFFFFULL};
  for (uint64_t bits : subnormals) {
    for (uint64_t sign : {uint64_t{0}, uint64_t{1} << 63}) {
      const uint64_t b = bits | sign;
      SCOPED_TRACE(testing::Message() << std::hex << b);
      EXPECT_EQ(encodeTLE(b).cls(), sign ? 5u : 3u);
      for (bool mode : {true, false}) {
        EXPECT_EQ(encode_chunk_10b(b, mode) >> 6, 0u);
        EXPECT_EQ(encode_chunk_8b(b, mode) >> 5, 0u);
        EXPECT_EQ((encode_key_13b(b, mode) >> 7) & 15u, 0u);
        EXPECT_EQ((encode_key_16b(b, mode) >> 10) & 15u, 0u);
        EXPECT_EQ((encode_key_20b(b, mode) >> 14) & 15u, 0u);
      }
      SpecialValueCounts counts;
      EXPECT_FALSE(countSpecial1D(b, counts));
    }
  }
}

uint32_t (*const kEncoders[])(uint64_t, bool) = {encode_chunk_10b, encode_chunk_8b, encode_key_13b, encode_key_16b,
                                                 encode_key_20b};

TEST(ValueCodec, DefaultModeOnlyMovesBelowOneValues) {
  std::mt19937_64 rng(20240611);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (int i = 0; i < 2000; ++i) {
    // [1, 2): identical codes in both modes.
    const double at_least_one = 1.0 + unit(rng);
    // Below one, normal, with a biased exponent of at least 2 so halving stays exact.
    const uint64_t exponent = 2 + rng() % 1021;
    const double below_one = fromBits(exponent << 52 | (rng() & 0x000FFFFFFFFFFFFFULL));
    for (auto encode : kEncoders) {
      EXPECT_EQ(encode(doubleToBits(at_least_one), true), encode(doubleToBits(at_least_one), false)) << at_least_one;
      EXPECT_EQ(encode(doubleToBits(below_one), false), encode(doubleToBits(below_one / 2), true)) << below_one;
    }
  }
  EXPECT_EQ(encode_chunk_8b(doubleToBits(1.5), false), 226u);
  EXPECT_EQ(encode_chunk_8b(doubleToBits(1.5), true), 226u);
}

TEST(ValueCodec, KeysCarrySignAndBelowOne) {
  const struct {
    uint32_t (*encode)(uint64_t, bool);
    int width;
  } keys[] = {{encode_key_13b, 13}, {encode_key_16b, 16}, {encode_key_20b, 20}};
  for (double v : {3.0, 0.001, 1.0, 0.5, kLargest, kSmallestSubnormal}) {
    for (const auto& [encode, width] : keys) {
      const uint32_t pos = encode(doubleToBits(v), true);
      const uint32_t neg = encode(doubleToBits(-v), true);
      EXPECT_LT(pos, 1u << (width - 1)) << v;
      EXPECT_EQ(neg, pos | (1u << (width - 1))) << v;
      EXPECT_EQ((pos >> (width - 2)) & 1u, std::fabs(v) < 1.0 ? 1u : 0u) << v;
    }
  }
}

TEST(ValueCodec, CountSpecial1D) {
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    uint64_t bits;
    bool special;
    SpecialValueCounts expected;  // pos_inf, neg_inf, pos_zero, neg_zero, nan
  } cases[] = {
      {doubleToBits(inf), true, {1, 0, 0, 0, 0}},
      {doubleToBits(-inf), true, {0, 1, 0, 0, 0}},
      {doubleToBits(0.0), true, {0, 0, 1, 0, 0}},
      {doubleToBits(-0.0), true, {0, 0, 0, 1, 0}},
      {0x7FF8000000000000ULL, true, {0, 0, 0, 0, 1}},
      {0xFFF8000000000000ULL, true, {0, 0, 0, 0, 1}},
      {0x7FF0000000000001ULL, true, {0, 0, 0, 0, 1}},
      {doubleToBits(1.0), false, {}},
      {doubleToBits(-kLargest), false, {}},
      {1, false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.bits);
    SpecialValueCounts counts{7, 7, 7, 7, 7};
    EXPECT_EQ(countSpecial1D(c.bits, counts), c.special);
    EXPECT_EQ(counts.pos_inf_count, 7 + c.expected.pos_inf_count);
    EXPECT_EQ(counts.neg_inf_count, 7 + c.expected.neg_inf_count);
    EXPECT_EQ(counts.pos_zero_count, 7 + c.expected.pos_zero_count);
    EXPECT_EQ(counts.neg_zero_count, 7 + c.expected.neg_zero_count);
    EXPECT_EQ(counts.nan_count, 7 + c.expected.nan_count);
  }
}

TEST(ValueCodec, CountSpecialTLE) {
  const struct {
    uint8_t byte;
    bool special;
    SpecialValueCounts expected;
  } cases[] = {
      {0, true, {0, 0, 0, 0, 1}},    {1, true, {1, 0, 0, 0, 0}}, {2, false, {}},
      {3, false, {}},                {4, true, {0, 0, 1, 0, 0}}, {5, false, {}},
      {6, false, {}},                {7, true, {0, 1, 0, 0, 0}},
      {0xF8 | 1, true, {1, 0, 0, 0, 0}},  // upper bits are ignored
      {0xF8 | 2, false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.byte));
    auto counts = std::make_unique<SpecialValueCounts>();
    EXPECT_EQ(countSpecialTLE(TLEValue{c.byte}, counts), c.special);
    EXPECT_EQ(counts->pos_inf_count, c.expected.pos_inf_count);
    EXPECT_EQ(counts->neg_inf_count, c.expected.neg_inf_count);
    EXPECT_EQ(counts->pos_zero_count, c.expected.pos_zero_count);
    EXPECT_EQ(counts->neg_zero_count, 0u);
    EXPECT_EQ(counts->nan_count, c.expected.nan_count);

    const std::unique_ptr<SpecialValueCounts> none;
    EXPECT_FALSE(countSpecialTLE(TLEValue{c.byte}, none));
  }
}

// -0 counts as a negative zero in one dimension and as a positive zero in two to four.
TEST(ValueCodec, NegativeZeroCounting) {
  const uint64_t bits = doubleToBits(-0.0);
  SpecialValueCounts one_dim;
  EXPECT_TRUE(countSpecial1D(bits, one_dim));
  EXPECT_EQ(one_dim.neg_zero_count, 1u);
  EXPECT_EQ(one_dim.pos_zero_count, 0u);

  auto multi_dim = std::make_unique<SpecialValueCounts>();
  EXPECT_TRUE(countSpecialTLE(encodeTLE(bits), multi_dim));
  EXPECT_EQ(multi_dim->pos_zero_count, 1u);
  EXPECT_EQ(multi_dim->neg_zero_count, 0u);
}

TEST(ValueCodec, IntegerConversion) {
  EXPECT_EQ(int32ToDouble(std::numeric_limits<int32_t>::min()), -2147483648.0);
  EXPECT_EQ(int32ToDouble(std::numeric_limits<int32_t>::max()), 2147483647.0);
  EXPECT_EQ(int32ToDouble(-7), -7.0);

  const int64_t two53 = int64_t{1} << 53;
  EXPECT_EQ(int64ToDouble(two53 - 1), 9007199254740991.0);
  EXPECT_EQ(int64ToDouble(two53 + 1), 9007199254740992.0);  // tie, to even
  EXPECT_EQ(int64ToDouble(two53 + 3), 9007199254740996.0);  // tie, to even
  EXPECT_EQ(int64ToDouble(-(two53 + 3)), -9007199254740996.0);
  EXPECT_EQ(int64ToDouble(std::numeric_limits<int64_t>::max()), 9223372036854775808.0);
  EXPECT_EQ(int64ToDouble(std::numeric_limits<int64_t>::min()), -9223372036854775808.0);
}

TEST(ValueCodec, RegularMasks) {
  EXPECT_EQ(regularMask2D(0), 0u);           // NaN, NaN
  EXPECT_EQ(regularMask2D(2 * 8 + 4), 2u);   // regular, zero
  EXPECT_EQ(regularMask4D(03333), 15u);      // all positive below one
  EXPECT_EQ(regularMask3D(0427), 2u);        // zero, +>=1, -inf
  EXPECT_EQ(regularMask4D(06150), 0b1010u);  // -<=1, +inf, ->-1, NaN

  const bool regular[8] = {false, false, true, true, false, true, true, false};
  for (uint32_t slot = 0; slot < 4096; ++slot) {
    const uint32_t c1 = slot >> 9, c2 = (slot >> 6) & 7, c3 = (slot >> 3) & 7, c4 = slot & 7;
    const uint32_t mask4 = regular[c1] << 3 | regular[c2] << 2 | regular[c3] << 1 | regular[c4];
    ASSERT_EQ(regularMask4D(slot), mask4) << slot;
    ASSERT_EQ(regularMask3D(slot & 0777), mask4 & 7u) << slot;
    ASSERT_EQ(regularMask2D(slot & 077), mask4 & 3u) << slot;
    // Bits above the slot's 3N bits are not read.
    ASSERT_EQ(regularMask2D(slot), mask4 & 3u) << slot;
    ASSERT_EQ(regularMask3D(slot | 0xFFFFF000u), mask4 & 7u) << slot;
  }
}

// The mask of a slot built from encodeTLE classes agrees with countSpecialTLE per dimension.
TEST(ValueCodec, MaskMatchesRowClassification) {
  const double values[] = {std::nan(""), std::numeric_limits<double>::infinity(), 3.0, 0.25, -0.0, -0.25, -3.0,
                           -std::numeric_limits<double>::infinity()};
  auto counts = std::make_unique<SpecialValueCounts>();
  for (double a : values) {
    for (double b : values) {
      const TLEValue ta = encodeTLE(doubleToBits(a));
      const TLEValue tb = encodeTLE(doubleToBits(b));
      const uint32_t expected = (countSpecialTLE(ta, counts) ? 0u : 2u) | (countSpecialTLE(tb, counts) ? 0u : 1u);
      EXPECT_EQ(regularMask2D(ta.cls() * 8 + tb.cls()), expected) << a << ", " << b;
    }
  }
  EXPECT_EQ(counts->nan_count, 16u);  // each of the 8 x 8 rows counts its own specials
}

TEST(ValueCodec, ChunksStayInRange) {
  std::mt19937_64 rng(7);
  for (int i = 0; i < 100000; ++i) {
    const uint64_t bits = rng();
    const bool mode = (i & 1) != 0;
    ASSERT_LT(encode_chunk_10b(bits, mode), 1024u);
    ASSERT_LT(encode_chunk_8b(bits, mode), 256u);
    ASSERT_LT(encode_key_13b(bits, mode), 1u << 13);
    ASSERT_LT(encode_key_16b(bits, mode), 1u << 16);
    ASSERT_LT(encode_key_20b(bits, mode), 1u << 20);
  }
}

}  // namespace

// The Fast chunk is a lookup on exponent and top fraction bits; it must agree with the log code everywhere.
TEST(ValueCodec, FastChunkLookupMatchesLogCode) {
  std::mt19937_64 rng(11);
  for (uint64_t top = 0; top < (uint64_t{1} << 14); ++top) {  // sign, exponent, fraction bits 51..50
    for (int k = 0; k < 4; ++k) {
      const uint64_t low = k == 0 ? 0 : (k == 1 ? (uint64_t{1} << 50) - 1 : rng() & ((uint64_t{1} << 50) - 1));
      const uint64_t bits = (top << 50) | low;
      for (bool mode : {true, false})
        ASSERT_EQ(encode_chunk_8b(bits, mode), (halvex::codec_detail::encodeChunk<7, 5>(bits, mode))) << bits;
    }
  }
}

// The table encoders agree with the exact log code: every sign and exponent with the fraction bits that can reach
// a code (all patterns of the top ten, each single bit set or cleared, random low bits), and in the binade next to
// 1, where the fraction's own leading one decides, every pattern of the top twenty fraction bits.
TEST(ValueCodec, TableEncodersMatchLogCode) {
  using namespace halvex::codec_detail;
  struct Encoder {
    const char* name;
    uint32_t (*table)(uint64_t, bool);
    uint32_t (*exact)(uint64_t, bool);
  };
  const Encoder encoders[] = {
      {"chunk10", encode_chunk_10b, [](uint64_t b, bool m) { return encodeChunk<15, 6>(b, m); }},
      {"chunk8", encode_chunk_8b, [](uint64_t b, bool m) { return encodeChunk<7, 5>(b, m); }},
      {"key13", encode_key_13b, [](uint64_t b, bool m) { return encodeKey<7>(b, m); }},
      {"key16", encode_key_16b, [](uint64_t b, bool m) { return encodeKey<10>(b, m); }},
      {"key20", encode_key_20b, [](uint64_t b, bool m) { return encodeKey<14>(b, m); }},
  };
  std::mt19937_64 rng(13);
  std::vector<uint64_t> fractions;
  for (uint64_t top = 0; top < 1024; ++top) fractions.push_back(top << 42 | (rng() & ((uint64_t{1} << 42) - 1)));
  for (int bit = 0; bit < 52; ++bit) {
    fractions.push_back(uint64_t{1} << bit);
    fractions.push_back(kFractionMask ^ (uint64_t{1} << bit));
  }
  fractions.push_back(0);
  fractions.push_back(kFractionMask);
  for (const auto& enc : encoders) {
    SCOPED_TRACE(enc.name);
    for (bool mode : {true, false}) {
      for (uint64_t hi = 0; hi < 4096; ++hi) {
        for (uint64_t f : fractions) {
          const uint64_t bits = hi << 52 | f;
          ASSERT_EQ(enc.table(bits, mode), enc.exact(bits, mode)) << std::hex << bits << " mode " << mode;
        }
      }
      for (uint64_t sign_exp : {uint64_t{1022}, uint64_t{1023}, uint64_t{0x800 | 1022}, uint64_t{0x800 | 1023}}) {
        for (uint64_t top = 0; top < (uint64_t{1} << 20); ++top) {
          const uint64_t bits = sign_exp << 52 | top << 32 | (rng() & 0xFFFFFFFF);
          ASSERT_EQ(enc.table(bits, mode), enc.exact(bits, mode)) << std::hex << bits << " mode " << mode;
        }
      }
    }
  }
}
