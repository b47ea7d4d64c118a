#pragma once
// The per-row step of the two- to four-dimensional fills: classify and code every value of a converted row,
// count its special values, and pick the root slot, the regular mask and the key.
//
//   struct Codec {
//     static uint32_t chunk(uint64_t bits, bool default_mode);   // the configuration's code of one value
//     static uint64_t combine(uint32_t... codes);                 // key of two or more codes, dimension order
//   };
//   const RowKey k = classifyRow<Codec, 4>({x1, x2, x3, x4}, counts, default_mode);
//
// The slot holds the classes with dim1 in its highest three bits; the mask has one bit per dimension (dim1
// highest), set where the class is regular, so every row of a slot has the slot's depth. The key is the single
// regular code, the combination of the regular codes in dimension order, or 0.
//
// Without a counters record the mask still comes from the classes. countSpecialTLE answers false for every
// value then, so a mask built from its answers would mark special values regular, put their codes into the key
// and give rows of one slot different depths. Here the record only decides whether anything is counted: the
// counted fills classify without one and add the special values from their slots afterwards.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>

#include "common/Compiler.h"
#include "common/SpecialValueCounts.h"
#include "common/ValueCodec.h"
#include "serdes/Bits.h"

namespace halvex::core::schema {

struct RowKey {
  uint32_t slot;
  uint32_t mask;
  uint64_t key;
};

namespace rowstep_detail {

// The dimensions (0-based) whose bit is set in Mask, in dimension order.
template <uint32_t Mask, int N>
constexpr std::array<int, popcount64(Mask)> regularDims() {
  std::array<int, popcount64(Mask)> dims{};
  std::size_t k = 0;
  for (int d = 0; d < N; ++d)
    if ((Mask >> (N - 1 - d)) & 1u) dims[k++] = d;
  return dims;
}

template <class Codec, uint32_t Mask, int N, std::size_t... K>
HALVEX_FORCEINLINE uint64_t keyOf(const uint32_t (&codes)[N], std::index_sequence<K...>) {
  constexpr auto dims = regularDims<Mask, N>();
  if constexpr (sizeof...(K) == 0)
    return 0;
  else if constexpr (sizeof...(K) == 1)
    return codes[dims[0]];
  else
    return Codec::combine(codes[dims[K]]...);
}

// One branch per mask value, without counting the regular dimensions first.
template <class Codec, int N, uint32_t M = 0>
HALVEX_FORCEINLINE uint64_t pickKey(uint32_t mask, const uint32_t (&codes)[N]) {
  constexpr auto kSeq = std::make_index_sequence<popcount64(M)>{};
  if constexpr (M + 1 < (1u << N)) {
    if (mask == M) return keyOf<Codec, M, N>(codes, kSeq);
    return pickKey<Codec, N, M + 1>(mask, codes);
  } else {
    return keyOf<Codec, M, N>(codes, kSeq);
  }
}

}  // namespace rowstep_detail

template <class Codec, int N>
HALVEX_FORCEINLINE RowKey classifyRow(const double (&x)[N], const std::unique_ptr<SpecialValueCounts>& counts,
                                      bool default_mode) {
  uint32_t codes[N];
  TLEValue classes[N];
  uint32_t slot = 0;
  for (int d = 0; d < N; ++d) {
    const uint64_t bits = doubleToBits(x[d]);
    classes[d] = encodeTLE(bits);
    codes[d] = Codec::chunk(bits, default_mode);
    slot = slot << 3 | classes[d].cls();
  }
  for (int d = 0; d < N; ++d) countSpecialTLE(classes[d], counts);
  const uint32_t mask = codec_detail::regularMask<N>(slot);
  return {slot, mask, rowstep_detail::pickKey<Codec, N>(mask, codes)};
}

}  // namespace halvex::core::schema
