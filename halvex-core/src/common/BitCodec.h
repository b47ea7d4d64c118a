#pragma once
// Key combiners and splitters for two- to four-dimensional keys.
//
// A combined key holds the magnitudes of all chunks in its high bits (dimension 1 first), then all
// precisions. Precise chunks are 10 bits (m 4, p 6), Fast chunks 8 bits (m 3, p 5).
// A combiner given an oversized chunk logs "Error: Input values exceed N bits." on the
// "halvex-core" logger and returns 0.
//
// Splitters invert combine_chunks_10b and return the chunks as std::array<uint32_t, N>, dimension 1
// at index 0. A key wider than 10 * N bits writes "Error: result exceeds M bits." to std::cerr and
// yields all zeros.

#include <array>
#include <cstdint>

#include "common/Compiler.h"

namespace halvex::bitcodec_detail {

// Out-of-line failure paths (BitCodec.cpp).
uint64_t reportChunkOverflow10b();
uint32_t reportChunkOverflow8b(const char* function);
void reportSplitOverflow(int key_bits);

// Packs chunks of Bits bits (P precision bits each) as m1..mn, p1..pn.
template <typename Key, int Bits, int P, typename... Chunk>
constexpr Key packChunks(Chunk... chunks) noexcept {
  constexpr Key kPMask = (Key{1} << P) - 1;
  constexpr int kMBits = Bits - P;
  Key ms = 0;
  Key ps = 0;
  ((ms = (ms << kMBits) | (static_cast<Key>(chunks) >> P), ps = (ps << P) | (static_cast<Key>(chunks) & kPMask)),
   ...);
  return (ms << (P * static_cast<int>(sizeof...(Chunk)))) | ps;
}

template <int Bits, typename... Chunk>
constexpr bool fitAll(Chunk... chunks) noexcept {
  return ((static_cast<uint64_t>(chunks) >> Bits == 0) && ...);
}

// Inverse of packChunks<uint64_t, 10, 6> over N chunks.
template <int N>
inline std::array<uint32_t, N> splitChunks10b(uint64_t key) {
  std::array<uint32_t, N> chunks{};
  if (HALVEX_LIKELY(key >> (10 * N) == 0)) {
    const uint64_t ms = key >> (6 * N);
    for (int i = 0; i < N; ++i) {
      const int shift = N - 1 - i;
      chunks[i] = static_cast<uint32_t>((((ms >> (4 * shift)) & 0xF) << 6) | ((key >> (6 * shift)) & 0x3F));
    }
  } else {
    reportSplitOverflow(10 * N);
  }
  return chunks;
}

}  // namespace halvex::bitcodec_detail

// Precise keys: 20, 30 or 40 bits.
inline uint64_t combine_chunks_10b(uint32_t a, uint32_t b) {
  using namespace halvex::bitcodec_detail;
  if (HALVEX_LIKELY(fitAll<10>(a, b))) return packChunks<uint64_t, 10, 6>(a, b);
  return reportChunkOverflow10b();
}

inline uint64_t combine_chunks_10b(uint32_t a, uint32_t b, uint32_t c) {
  using namespace halvex::bitcodec_detail;
  if (HALVEX_LIKELY(fitAll<10>(a, b, c))) return packChunks<uint64_t, 10, 6>(a, b, c);
  return reportChunkOverflow10b();
}

inline uint64_t combine_chunks_10b(uint64_t a, uint64_t b, uint64_t c, uint64_t d) {
  using namespace halvex::bitcodec_detail;
  if (HALVEX_LIKELY(fitAll<10>(a, b, c, d))) return packChunks<uint64_t, 10, 6>(a, b, c, d);
  return reportChunkOverflow10b();
}

// Fast keys: 16, 24 or 32 bits.
inline uint32_t combine_chunks_8b(uint32_t a, uint32_t b) {
  using namespace halvex::bitcodec_detail;
  if (HALVEX_LIKELY(fitAll<8>(a, b))) return packChunks<uint32_t, 8, 5>(a, b);
  return reportChunkOverflow8b("combine_chunks_8b");
}

inline uint32_t combine_chunks_8b(uint32_t a, uint32_t b, uint32_t c) {
  using namespace halvex::bitcodec_detail;
  if (HALVEX_LIKELY(fitAll<8>(a, b, c))) return packChunks<uint32_t, 8, 5>(a, b, c);
  return reportChunkOverflow8b("combine_chunks_8b");
}

inline uint32_t combine_chunks_8b(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
  using namespace halvex::bitcodec_detail;
  if (HALVEX_LIKELY(fitAll<8>(a, b, c, d))) return packChunks<uint32_t, 8, 5>(a, b, c, d);
  return reportChunkOverflow8b("combine_chunks_8b");
}

// Two-dimensional Fast key: a_m (3), b_m (3), a_p bit 4, b_p bit 4, a_p bits 3..0, b_p bits 3..0.
// The upper byte indexes the first trie level, the lower byte the second.
inline uint32_t combine_chunks_8b_temp(uint32_t a, uint32_t b) {
  using namespace halvex::bitcodec_detail;
  if (HALVEX_LIKELY(fitAll<8>(a, b))) {
    return ((a >> 5) << 13) | ((b >> 5) << 10) | (((a >> 4) & 1u) << 9) | (((b >> 4) & 1u) << 8) |
           ((a & 0xFu) << 4) | (b & 0xFu);
  }
  return reportChunkOverflow8b("combine_chunks_8b_temp");
}

inline std::array<uint32_t, 2> split_chunks_20b(uint64_t key) { return halvex::bitcodec_detail::splitChunks10b<2>(key); }
inline std::array<uint32_t, 3> split_chunks_30b(uint64_t key) { return halvex::bitcodec_detail::splitChunks10b<3>(key); }
inline std::array<uint32_t, 4> split_chunks_40b(uint64_t key) { return halvex::bitcodec_detail::splitChunks10b<4>(key); }
