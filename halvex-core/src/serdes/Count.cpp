#include "serdes/Count.h"

#include "common/Logger.h"

const uint32_t* maxCount(const uint32_t* first, const uint32_t* last) {
  const uint32_t* best = first;
  for (const uint32_t* p = first; p != last; ++p)
    if (*p > *best) best = p;
  return best;
}

int bitWidth(uint32_t count) {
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

bool deserializeCounts(const std::vector<uint8_t>& buffer, size_t& position, size_t value_count, uint32_t* values) {
  using halvex::core::common::coreLogger;
  if (position >= buffer.size()) {
    HALVEX_LOG_ERROR(coreLogger(), "deserializeCounts", "Attempt to read beyond buffer size at initial offset check.");
    return false;
  }
  const int w = buffer[position++];
  if (value_count == 0) return true;
  if (w < 1 || w > 32) {
    HALVEX_LOG_ERROR(coreLogger(), "deserializeCounts", "Invalid count width {} in count block.", w);
    return false;
  }
  const uint64_t mask = (w == 32) ? 0xFFFFFFFFull : ((uint64_t{1} << w) - 1);
  uint64_t acc = 0;
  int fill = 0;
  const size_t needed = (value_count * static_cast<size_t>(w) + 7) / 8;
  if (buffer.size() - position >= needed) {
    // The whole block is there: no per-byte bounds test.
    const uint8_t* p = buffer.data() + position;
    for (size_t i = 0; i < value_count; ++i) {
      while (fill < w) {
        acc |= static_cast<uint64_t>(*p++) << fill;
        fill += 8;
      }
      values[i] = static_cast<uint32_t>(acc & mask);
      acc >>= w;
      fill -= w;
    }
    position += needed;
    return true;
  }
  for (size_t i = 0; i < value_count; ++i) {
    while (fill < w) {
      if (position >= buffer.size()) {
        HALVEX_LOG_ERROR(coreLogger(), "deserializeCounts", "Buffer underflow while trying to read new byte at index {}",
                         i);
        return false;
      }
      acc |= static_cast<uint64_t>(buffer[position++]) << fill;
      fill += 8;
    }
    values[i] = static_cast<uint32_t>(acc & mask);
    acc >>= w;
    fill -= w;
  }
  return true;
}

std::vector<uint32_t> deserializeCounts(const std::vector<uint8_t>& buffer, size_t& position, size_t value_count) {
  std::vector<uint32_t> values(value_count);
  if (!deserializeCounts(buffer, position, value_count, values.data())) return {};
  return values;
}
