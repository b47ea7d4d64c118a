#include "serdes/BooleanArray.h"

#include "common/Endian.h"
#include "common/Logger.h"
#include "serdes/Bits.h"

uint64_t BooleanArray::count() const {
  uint64_t n = 0;
  for (uint64_t w : words_) n += popcount64(w);
  return n;
}

std::vector<uint8_t> serializeCompactBooleanArray(const BooleanArray& bits) {
  std::vector<uint8_t> out;
  out.reserve(bits.wordsRef().size() * 8);
  for (uint64_t w : bits.wordsRef()) appendU64LE(out, w);
  return out;
}

bool deserializeCompactBooleanArray(const std::vector<uint8_t>& buffer, size_t& position, size_t word_count,
                                    uint64_t* words) {
  for (size_t i = 0; i < word_count; ++i) {
    if (position > buffer.size() || buffer.size() - position < 8) {
      HALVEX_LOG_ERROR(halvex::core::common::coreLogger(), "deserializeCompactBooleanArray",
                       "Buffer underflow when attempting to deserialize compact BooleanArray.");
      return false;
    }
    words[i] = readU64LE(buffer.data() + position);
    position += 8;
  }
  return true;
}

std::vector<uint64_t> deserializeCompactBooleanArray(const std::vector<uint8_t>& buffer, size_t& position,
                                                     size_t word_count) {
  std::vector<uint64_t> words(word_count);
  if (!deserializeCompactBooleanArray(buffer, position, word_count, words.data())) return {};
  return words;
}
