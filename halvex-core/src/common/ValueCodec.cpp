#include "common/ValueCodec.h"

#include <type_traits>

// The codec is header-only so the row loops inline it; this unit holds its tables and pins its compile-time layout.

static_assert(sizeof(TLEValue) == 1, "TLEValue is a one-byte record");
static_assert(std::is_trivially_copyable_v<TLEValue>);
static_assert(sizeof(SpecialValueCounts) == 5 * sizeof(uint32_t), "five packed uint32 counters");

static_assert(encodeTLE(0x8000000000000000ULL).cls() == 4, "-0 is a zero");
static_assert(encodeTLE(0xFFF8000000000000ULL).cls() == 0, "a negative NaN is a NaN");
static_assert(isSpecialBits(0) && isSpecialBits(0x8000000000000000ULL) && isSpecialBits(0x7FF0000000000000ULL) &&
              isSpecialBits(0xFFF0000000000001ULL) && !isSpecialBits(1) && !isSpecialBits(0xFFEFFFFFFFFFFFFFULL),
              "zeros, infinities and NaN, nothing else");
static_assert(regularMask2D(2 * 8 + 4) == 2 && regularMask4D(03333) == 15);

namespace halvex::codec_detail {

constexpr LogTable15<6, false> kChunk10Table{};
constexpr LogTable15<7, true> kKey13Table{};
constexpr LogTable15<10, true> kKey16Table{};
constexpr LogTable15<14, true> kKey20Table{};
constexpr Chunk8Table kChunk8Table{};

}  // namespace halvex::codec_detail
