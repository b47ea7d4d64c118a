#pragma once
// Inside the bin listing: which configurations it walks, their record types, and the walk by configuration.

#include <array>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "bin-boundary/BinRecords.h"
#include "common/ByteSpan.h"
#include "registry/ConfigTable.h"

namespace halvex::query::bin_boundary {

// One dimension, and the Precise tries of two to four dimensions.
template <class Row>
inline constexpr bool kListable =
    Row::kReadable && (Row::kDims == 1 || std::is_same_v<typename Row::Codec, core::registry::PreciseCodec>);

template <int N> struct BinOfDims;
template <> struct BinOfDims<1> { using type = Bin1D; };
template <> struct BinOfDims<2> { using type = Bin2D; };
template <> struct BinOfDims<3> { using type = Bin3D; };
template <> struct BinOfDims<4> { using type = Bin4D; };
template <int N>
using BinOf = typename BinOfDims<N>::type;

inline Bin2D makeBin(const std::array<double, 2>& lo, const std::array<double, 2>& hi, uint32_t count) {
  return Bin2D{lo[0], lo[1], hi[0], hi[1], count};
}
inline Bin3D makeBin(const std::array<double, 3>& lo, const std::array<double, 3>& hi, uint32_t count) {
  return Bin3D{lo[0], lo[1], lo[2], hi[0], hi[1], hi[2], count};
}
inline Bin4D makeBin(const std::array<double, 4>& lo, const std::array<double, 4>& hi, uint32_t count) {
  return Bin4D{lo[0], lo[1], lo[2], lo[3], hi[0], hi[1], hi[2], hi[3], count};
}

// Lists the payload at `cursor` into `bins` and moves the cursor past what was read; false, without reading,
// for a configuration that is not listed. Throws std::runtime_error for a damaged payload.
bool listBins(core::common::ConfigWire wire, core::common::ByteSpan buffer, uint64_t& cursor, BinVariant& bins);

}  // namespace halvex::query::bin_boundary
