/*
 * Packs the non-zero counts into a width byte and a bit stream, and reads such a block back
 * through PayloadCursor. The largest count sets the width, so every value fits. Zero slots leave
 * no trace, so the reader must already know how many values were written.
 */
#include "serdes/Count.h"

#include "common/Logger.h"
#include "serdes/NodeRecord.h"
#include "serdes/PayloadCursor.h"
#include "serdes/PayloadSites.h"

const uint32_t* maxCount(const uint32_t* first, const uint32_t* last) {
  // An empty range returns `last`, which must not be dereferenced; serializeCounts tests
  // slot_count first.
  const uint32_t* best = first;
  for (const uint32_t* p = first; p != last; ++p)
    if (*p > *best) best = p;
  return best;
}

int bitWidth(uint32_t count) {
  // For 5, the shifts by 1 and 2 leave 2 and 1, the shift by 3 leaves 0: width 3. Testing w < 32
  // first avoids an undefined shift by 32.
  int w = 1;
  while (w < 32 && (count >> w) != 0) ++w;
  return w;
}

std::vector<uint8_t> serializeCounts(const uint32_t* counts, size_t slot_count) {
  const int w = slot_count ? bitWidth(*maxCount(counts, counts + slot_count)) : 1;
  std::vector<uint8_t> out;
  out.push_back(static_cast<uint8_t>(w));
  // 64-bit accumulator: at most w + 7 <= 39 bits are held at a time.
  uint64_t acc = 0;
  int fill = 0;
  for (size_t i = 0; i < slot_count; ++i) {
    const uint32_t c = counts[i];
    if (c == 0) continue;
    // Counts 5, 0, 3 at width 3 give 5 | 3 << 3 = 0x1D, so the block is 03 1D.
    acc |= static_cast<uint64_t>(c) << fill;
    fill += w;
    while (fill >= 8) {
      out.push_back(static_cast<uint8_t>(acc));
      acc >>= 8;
      fill -= 8;
    }
  }
  if (fill > 0) out.push_back(static_cast<uint8_t>(acc));
  return out;
}

namespace halvex::core::serdes {
constexpr common::SourceLoc kCountsReadSite = HALVEX_LOG_SITE("deserializeCounts");
}  // namespace halvex::core::serdes

bool deserializeCounts(const std::vector<uint8_t>& buffer, size_t& position, size_t value_count, uint32_t* values) {
  using namespace halvex::core::serdes;
  return readLogged(buffer, position, [&](PayloadCursor& c) { return c.readCounts(value_count, values); }) ==
         PayloadError::kNone;
}

std::vector<uint32_t> deserializeCounts(const std::vector<uint8_t>& buffer, size_t& position, size_t value_count) {
  std::vector<uint32_t> values(value_count);
  if (!deserializeCounts(buffer, position, value_count, values.data())) return {};
  return values;
}
