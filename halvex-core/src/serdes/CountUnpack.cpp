#include "serdes/CountUnpack.h"

#include <array>
#include <utility>

#include "common/Endian.h"

namespace halvex::core::serdes {

namespace {

// One value at `bit`, reading only the bytes before `readable`.
inline uint32_t valueAt(const uint8_t* data, std::size_t readable, std::size_t bit, int width) {
  const std::size_t byte = bit >> 3;
  uint64_t word = 0;
  if (readable - byte >= 8) {
    word = readU64LE(data + byte);
  } else {
    for (std::size_t k = byte; k < readable; ++k) word |= static_cast<uint64_t>(data[k]) << (8 * (k - byte));
  }
  const uint64_t mask = (width == 32) ? 0xFFFFFFFFull : ((uint64_t{1} << width) - 1);
  return static_cast<uint32_t>((word >> (bit & 7)) & mask);
}

// Value J of a group of eight at `p`: at most 7 + 32 bits from one 8-byte load.
template <int W, std::size_t J>
inline uint32_t groupValue(const uint8_t* p) {
  constexpr uint64_t kMask = (W == 32) ? 0xFFFFFFFFull : ((uint64_t{1} << W) - 1);
  return static_cast<uint32_t>((readU64LE(p + (J * W) / 8) >> ((J * W) % 8)) & kMask);
}

// Writes the eight values and returns 1 when one of them is 0.
template <int W, std::size_t... J>
inline uint32_t unpackGroup(const uint8_t* p, uint32_t* out, std::index_sequence<J...>) {
  uint32_t zero = 0;
  ((zero |= static_cast<uint32_t>((out[J] = groupValue<W, J>(p)) == 0)), ...);
  return zero;
}

template <int W>
bool unpackWidth(const uint8_t* data, std::size_t readable, std::size_t count, uint32_t* out) {
  // Group g reads 8 bytes from g * W + (7 * W) / 8: whole groups while those stay readable.
  constexpr std::size_t kLastLoad = (7 * W) / 8 + 8;
  std::size_t groups = count / 8;
  if (readable < kLastLoad)
    groups = 0;
  else if (groups > (readable - kLastLoad) / W + 1)
    groups = (readable - kLastLoad) / W + 1;
  uint32_t zero = 0;
  for (std::size_t g = 0; g < groups; ++g)
    zero |= unpackGroup<W>(data + g * W, out + 8 * g, std::make_index_sequence<8>{});
  for (std::size_t i = groups * 8; i < count; ++i)
    zero |= static_cast<uint32_t>((out[i] = valueAt(data, readable, i * W, W)) == 0);
  return zero != 0;
}

using Unpack = bool (*)(const uint8_t*, std::size_t, std::size_t, uint32_t*);

template <std::size_t... W>
constexpr auto unpackTable(std::index_sequence<W...>) {
  return std::array<Unpack, sizeof...(W)>{&unpackWidth<static_cast<int>(W) + 1>...};
}

}  // namespace

bool unpackCounts(int width, const uint8_t* data, std::size_t readable, std::size_t count, uint32_t* out) {
  static constexpr auto kTable = unpackTable(std::make_index_sequence<32>{});
  return kTable[static_cast<std::size_t>(width - 1)](data, readable, count, out);
}

}  // namespace halvex::core::serdes
