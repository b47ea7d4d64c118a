/*
 * Pins down how keys of 12, 13, 16 and 20 bits turn back into doubles, and how packed class codes
 * split into dimensions. Fixed examples give exact values; the exhaustive tests then compare the
 * decoder with the encoders of ValueCodec.h, key by key, and with the regular masks, slot by slot.
 * encodeAtWidth is the inverse used for the key round trip, and invalidArgumentText turns a
 * refusal into a comparable text.
 */
#include <bitset>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "common/KeyDecoder.h"
#include "common/ValueCodec.h"

namespace {

// A 12-bit key is a class prefix times 1024 plus a 10-bit chunk: 2640 splits into prefix 2
// (negative, at least one) and chunk 592, and decodes to -2.5. Bits above the width are dropped,
// so -1 at 13 bits reads as 8191.
TEST(KeyDecoder, DecodeKeyExamples) {
  const struct {
    int key;
    int width;
    double value;
  } cases[] = {
      {1920, 13, 1.0},
      {3328, 13, 0.75},
      {1216, 13, 3.0},
      {1217, 13, 3.015625},
      {3264, 13, 0.375},  // 0.75 coded without default mode reads back half as large
      {42240, 16, -2.5},
      {1664, 12, 0.75},
      {608, 12, 3.0},
      {2048 + 592, 12, -2.5},
      {4095, 12, -0.515380859375},
      {8191, 13, -0.5155029296875},
      {1152, 12, std::ldexp(1.0, -129)},  // bin spans two binades: the lowest value of the larger one
      {17404, 16, 0.0},                   // bin of the smallest positive subnormal
      {17407, 16, std::ldexp(1.0, -1023)},
      {245760, 20, 1.0},
      {155648, 20, 3.0},
      {0, 12, std::ldexp(1.0, 512)},
      {0, 13, std::ldexp(1.0, 512)},
      {0, 16, std::ldexp(1.0, 512)},
      {0, 20, std::ldexp(1.0, 512)},
      {1920 + 8192, 13, 1.0},  // bits above the width are ignored
      {-1, 13, -0.5155029296875},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.key << " @" << c.width);
    const double v = decodeKey(c.key, c.width);
    EXPECT_EQ(v, c.value);
    // -0.0 equals 0.0, so the sign needs a comparison of its own.
    EXPECT_EQ(std::signbit(v), std::signbit(c.value));
  }
  EXPECT_TRUE(std::signbit(decodeKey(17404 | 1 << 15, 16)));  // -0.0 for a negative key
}

TEST(KeyDecoder, InvalidBitLength) {
  for (int width : {10, 0, -1, 11, 14, 15, 19, 21, 32, 64}) {
    SCOPED_TRACE(width);
    testing::internal::CaptureStdout();
    const double v = decodeKey(5, width);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Invalid bit length\n");
    EXPECT_EQ(v, 0.0);
  }
}

// Key of a decoded value under the encoder of its width; 12-bit keys carry the class prefix.
uint32_t encodeAtWidth(double v, int width) {
  const uint64_t bits = doubleToBits(v);
  switch (width) {
    // For 0.75 the class gives prefix 1 and the chunk is 640, so the key is 1024 + 640 = 1664.
    case 12: return nonSpecialPrefix(tleValueType(encodeTLE(bits).cls())) * 1024 + encode_chunk_10b(bits, true);
    case 13: return encode_key_13b(bits, true);
    case 16: return encode_key_16b(bits, true);
    // A width not named above lands here too, so callers must pass 12, 13, 16 or 20.
    default: return encode_key_20b(bits, true);
  }
}

TEST(KeyDecoder, EveryKeyRoundTrips) {
  for (int width : {12, 13, 16, 20}) {
    SCOPED_TRACE(width);
    // Counted so that the skip below cannot swallow other keys: 8 is 4 keys for both signs at 16
    // bits, 128 is 64 keys for both signs at 20 bits.
    int skipped = 0;
    for (int key = 0; key < (1 << width); ++key) {
      const double v = decodeKey(key, width);
      ASSERT_TRUE(std::isfinite(v)) << key;
      // The below-one bins two steps from the subnormal edge collapse onto subnormals or zero.
      if (std::fabs(v) < std::numeric_limits<double>::min()) {
        // Widths 12 and 13 must have no such keys; without this check the skip would hide a failed
        // round trip there.
        ASSERT_GE(width, 16) << key;
        ++skipped;
        continue;
      }
      ASSERT_EQ(encodeAtWidth(v, width), static_cast<uint32_t>(key)) << key << " -> " << v;
    }
    // d 1022 and 1023 hold 4 (16-bit) or 64 (20-bit) precisions per sign.
    EXPECT_EQ(skipped, width == 16 ? 8 : width == 20 ? 128 : 0);
  }
  // One of the skipped keys: 17407 decodes to 2^-1023, which encodes to 17405, so it cannot come
  // back as itself.
  EXPECT_EQ(encodeAtWidth(decodeKey(17407, 16), 16), 17405u);
}

TEST(KeyDecoder, TLEValueTypes) {
  const TLEValueType expected[] = {TLEValueType::NaN,           TLEValueType::PosInf,      TLEValueType::PosAtLeastOne,
                                   TLEValueType::PosBelowOne,   TLEValueType::Zero,        TLEValueType::NegBelowOne,
                                   TLEValueType::NegAtLeastOne, TLEValueType::NegInf,      TLEValueType::Invalid};
  for (uint32_t c = 0; c < 9; ++c) EXPECT_EQ(tleValueType(c), expected[c]) << c;
  EXPECT_EQ(tleValueType(100), TLEValueType::Invalid);
  // The enumerator's number is not the class: NegInf is class 7 with value 2, NegBelowOne is class
  // 5 with value 7. Converting a class therefore needs tleValueType and not a cast.
  EXPECT_EQ(static_cast<int32_t>(TLEValueType::NegInf), 2);
  EXPECT_EQ(static_cast<int32_t>(TLEValueType::NegBelowOne), 7);
}

TEST(KeyDecoder, PrefixConversions) {
  EXPECT_EQ(nonSpecialPrefix(TLEValueType::PosAtLeastOne), 0u);
  EXPECT_EQ(nonSpecialPrefix(TLEValueType::PosBelowOne), 1u);
  EXPECT_EQ(nonSpecialPrefix(TLEValueType::NegAtLeastOne), 2u);
  EXPECT_EQ(nonSpecialPrefix(TLEValueType::NegBelowOne), 3u);
  // Indexed by prefix. The negative pair is reversed: prefix 2 is class 6 and prefix 3 is class 5.
  const uint32_t classes[] = {2, 3, 6, 5};
  for (uint32_t prefix = 0; prefix < 4; ++prefix) EXPECT_EQ(prefixToTLE(prefix), classes[prefix]);
  for (uint32_t c : {2u, 3u, 5u, 6u}) EXPECT_EQ(prefixToTLE(nonSpecialPrefix(tleValueType(c))), c);
}

template <typename F>
std::string invalidArgumentText(F&& f) {
  try {
    f();
  } catch (const std::invalid_argument& e) {
    return e.what();
  }
  // Differs from the messages expected below, so a call that returns normally fails the
  // comparison. Exceptions of another type pass through to the test.
  return "no exception";
}

TEST(KeyDecoder, RejectedArguments) {
  for (auto type : {TLEValueType::NaN, TLEValueType::PosInf, TLEValueType::NegInf, TLEValueType::Zero,
                    TLEValueType::Invalid}) {
    EXPECT_EQ(invalidArgumentText([&] { nonSpecialPrefix(type); }), "Invalid non-special value type");
  }
  for (uint32_t prefix : {4u, 7u, 0xFFFFFFFFu}) {
    EXPECT_EQ(invalidArgumentText([&] { prefixToTLE(prefix); }), "Invalid TLE value");
  }
  for (auto type : {TLEValueType::PosAtLeastOne, TLEValueType::PosBelowOne, TLEValueType::NegAtLeastOne,
                    TLEValueType::NegBelowOne, TLEValueType::Invalid}) {
    EXPECT_EQ(invalidArgumentText([&] { specialBounds(type); }), "Invalid special value type");
  }
}

TEST(KeyDecoder, SpecialBounds) {
  const auto [nan_lo, nan_hi] = specialBounds(TLEValueType::NaN);
  // Compared as bits because NaN is unequal to itself; for zero, the bits tell 0.0 from -0.0.
  EXPECT_EQ(doubleToBits(nan_lo), 0x7FF8000000000000ULL);
  EXPECT_EQ(doubleToBits(nan_hi), 0x7FF8000000000000ULL);
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(specialBounds(TLEValueType::PosInf), std::make_pair(inf, inf));
  EXPECT_EQ(specialBounds(TLEValueType::NegInf), std::make_pair(-inf, -inf));
  const auto [zero_lo, zero_hi] = specialBounds(TLEValueType::Zero);
  EXPECT_EQ(doubleToBits(zero_lo), 0u);
  EXPECT_EQ(doubleToBits(zero_hi), 0u);
}

struct Dim {
  bool is_special;
  uint32_t tle_value;
  // 0 for a special dimension, which is also the prefix of PosAtLeastOne, so is_special has to be
  // read first.
  uint32_t prefix;
  TLEValueType value_type;
};

TEST(KeyDecoder, DecodeTLEExamples) {
  const struct {
    // Three bits hold one dimension, the first dimension highest: 20 is 2 * 8 + 4 and gives
    // classes 2 and 4, and octal 06172 gives 6, 1, 7, 2.
    uint32_t packed, dims;
    std::vector<Dim> expected;
    int32_t special_count;
  } cases[] = {
      {20, 2, {{false, 2, 0, TLEValueType::PosAtLeastOne}, {true, 4, 0, TLEValueType::Zero}}, 1},
      {0, 3, {{true, 0, 0, TLEValueType::NaN}, {true, 0, 0, TLEValueType::NaN}, {true, 0, 0, TLEValueType::NaN}}, 3},
      {3 * 8 + 5, 2, {{false, 3, 1, TLEValueType::PosBelowOne}, {false, 5, 3, TLEValueType::NegBelowOne}}, 0},
      {06172, 4,
       {{false, 6, 2, TLEValueType::NegAtLeastOne},
        {true, 1, 0, TLEValueType::PosInf},
        {true, 7, 0, TLEValueType::NegInf},
        {false, 2, 0, TLEValueType::PosAtLeastOne}},
       2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.packed);
    const DecodedTLE decoded = decodeTLE(c.packed, c.dims);
    ASSERT_EQ(decoded.dims.size(), c.expected.size());
    EXPECT_EQ(decoded.special_count, c.special_count);
    for (size_t i = 0; i < c.expected.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(decoded.dims[i].is_special, c.expected[i].is_special);
      EXPECT_EQ(decoded.dims[i].tle_value, c.expected[i].tle_value);
      EXPECT_EQ(decoded.dims[i].prefix, c.expected[i].prefix);
      EXPECT_EQ(decoded.dims[i].value_type, c.expected[i].value_type);
    }
  }
}

// The decoder and the codec's regular masks agree on every root slot.
TEST(KeyDecoder, DecodeTLEAgreesWithRegularMasks) {
  for (uint32_t dims = 2; dims <= 4; ++dims) {
    // Eight classes in each dimension make 64, 512 and 4096 slots.
    for (uint32_t slot = 0; slot < (1u << (3 * dims)); ++slot) {
      const DecodedTLE decoded = decodeTLE(slot, dims);
      const uint32_t mask = dims == 2 ? regularMask2D(slot) : dims == 3 ? regularMask3D(slot) : regularMask4D(slot);
      uint32_t from_decoder = 0;
      // The first dimension ends up in the highest bit. Slot 20 is regular then special, so the
      // mask is binary 10, and the special count is 2 minus the one set bit.
      for (const DimensionInfo& info : decoded.dims) from_decoder = from_decoder << 1 | (info.is_special ? 0u : 1u);
      ASSERT_EQ(from_decoder, mask) << slot;
      ASSERT_EQ(decoded.special_count, static_cast<int32_t>(dims - std::bitset<4>(mask).count())) << slot;
    }
  }
}

}  // namespace
