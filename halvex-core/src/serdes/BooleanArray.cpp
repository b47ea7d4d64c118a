/*
 * Turns presence words into little-endian bytes and back. Both readers end in one PayloadCursor
 * read run by readLogged: the vector overload only allocates the words and hands them to the
 * pointer overload.
 */
#include "serdes/BooleanArray.h"

#include "common/Endian.h"
#include "common/Logger.h"
#include "serdes/Bits.h"
#include "serdes/NodeRecord.h"
#include "serdes/PayloadCursor.h"
#include "serdes/PayloadSites.h"

uint64_t BooleanArray::count() const {
  uint64_t n = 0;
  for (uint64_t w : words_) n += popcount64(w);
  return n;
}

std::vector<uint8_t> serializeCompactBooleanArray(const BooleanArray& bits) {
  std::vector<uint8_t> out;
  out.reserve(bits.wordsRef().size() * 8);
  // No word count is written, so the reader must pass the same one; 16 words give exactly 128
  // bytes.
  for (uint64_t w : bits.wordsRef()) appendU64LE(out, w);
  return out;
}

namespace halvex::core::serdes {
constexpr common::SourceLoc kBooleanArrayReadSite = HALVEX_LOG_SITE("deserializeCompactBooleanArray");
}  // namespace halvex::core::serdes

bool deserializeCompactBooleanArray(const std::vector<uint8_t>& buffer, size_t& position, size_t word_count,
                                    uint64_t* words) {
  using namespace halvex::core::serdes;
  return readLogged(buffer, position, [&](PayloadCursor& c) { return c.readPresence(word_count, words); }) ==
         PayloadError::kNone;
}

std::vector<uint64_t> deserializeCompactBooleanArray(const std::vector<uint8_t>& buffer, size_t& position,
                                                     size_t word_count) {
  std::vector<uint64_t> words(word_count);
  // A word_count of 0 also gives an empty vector, so only the bool overload tells that apart from
  // a failed read.
  if (!deserializeCompactBooleanArray(buffer, position, word_count, words.data())) return {};
  return words;
}
