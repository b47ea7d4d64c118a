/*
 * Sorts packed row keys, folds them into counted bins and encodes a node's presence bits and
 * counts as bytes. A flush calls radixSort before mergeRuns, which needs ascending input;
 * writeRecord runs later, on groups taken from the finished bins.
 */
#include "schema/detail/BinFill3D.h"

#include <cstring>

namespace halvex::core::schema::trie3d::binfill_detail {

void radixSort(uint64_t* keys, uint64_t* tmp, std::size_t n, int bits) {
  constexpr int kDigit = 11;
  constexpr std::size_t kBuckets = std::size_t{1} << kDigit;
  const int passes = (bits + kDigit - 1) / kDigit;
  std::vector<uint32_t> hist(kBuckets * static_cast<std::size_t>(passes), 0);
  // One scan serves all passes, because reordering the keys leaves their digit counts unchanged.
  for (std::size_t i = 0; i < n; ++i)
    for (int p = 0; p < passes; ++p) ++hist[p * kBuckets + ((keys[i] >> (p * kDigit)) & (kBuckets - 1))];
  uint64_t* from = keys;
  uint64_t* to = tmp;
  for (int p = 0; p < passes; ++p) {
    uint32_t* h = &hist[p * kBuckets];
    // Reads keys[0], so n must be at least 1; flush checks that.
    if (h[(keys[0] >> (p * kDigit)) & (kBuckets - 1)] == n) continue;  // every key has this digit
    uint32_t sum = 0;
    // Turns counts into start positions: 2, 0, 3 become 0, 2, 2.
    for (std::size_t b = 0; b < kBuckets; ++b) {
      const uint32_t c = h[b];
      h[b] = sum;
      sum += c;
    }
    // Going forward keeps equal digits in order, which preserves the work of the lower passes.
    for (std::size_t i = 0; i < n; ++i) {
      const uint64_t k = from[i];
      to[h[(k >> (p * kDigit)) & (kBuckets - 1)]++] = k;
    }
    std::swap(from, to);
  }
  // After an odd number of passes actually run, the result lies in tmp.
  if (from != keys) std::memcpy(keys, from, n * sizeof(uint64_t));
}

void mergeRuns(const uint64_t* sorted, std::size_t n, std::vector<uint64_t>& keys, std::vector<uint32_t>& counts,
               std::vector<uint64_t>& mk, std::vector<uint32_t>& mc) {
  mk.resize(keys.size() + n);
  mc.resize(keys.size() + n);
  std::size_t out = 0, a = 0;
  const std::size_t na = keys.size();
  for (std::size_t i = 0; i < n;) {
    const uint64_t k = sorted[i];
    std::size_t j = i + 1;
    while (j < n && sorted[j] == k) ++j;
    // Bins 5:2 and 9:1 merged with keys 5, 7, 7 give 5:3, 7:2, 9:1.
    while (a < na && keys[a] < k) {
      mk[out] = keys[a];
      mc[out++] = counts[a++];
    }
    uint32_t c = static_cast<uint32_t>(j - i);
    if (a < na && keys[a] == k) c += counts[a++];
    mk[out] = k;
    mc[out++] = c;
    i = j;
  }
  for (; a < na; ++a) {
    mk[out] = keys[a];
    mc[out++] = counts[a];
  }
  mk.resize(out);
  mc.resize(out);
  // The old bins become the scratch buffers, so their capacity is reused.
  keys.swap(mk);
  counts.swap(mc);
}

void writeRecord(std::vector<uint8_t>& out, std::size_t words, const uint32_t* slots, const uint32_t* counts,
                 std::size_t n) {
  // Room for slots up to 1023, so `words` must not exceed 16.
  uint64_t bits[16] = {};
  for (std::size_t i = 0; i < n; ++i) bits[slots[i] >> 6] |= uint64_t{1} << (slots[i] & 63);
  const std::size_t at = out.size();
  out.resize(at + 8 * words);
  for (std::size_t w = 0; w < words; ++w) writeU64LE(out, at + 8 * w, bits[w]);
  const std::vector<uint8_t> block = serializeCounts(counts, n);
  out.insert(out.end(), block.begin(), block.end());
}

}  // namespace halvex::core::schema::trie3d::binfill_detail
