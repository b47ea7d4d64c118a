#pragma once
// Fixed-size bit set over 64-bit words; carries a node's presence set to and from its byte form.

#include <cstddef>
#include <cstdint>
#include <vector>

class BooleanArray {
 public:
  explicit BooleanArray(int word_count) : words_(static_cast<size_t>(word_count), 0) {}
  explicit BooleanArray(std::vector<uint64_t> words) : words_(std::move(words)) {}

  void set(int index, bool value) {
    const uint64_t bit = uint64_t{1} << (index & 63);
    if (value)
      words_[static_cast<size_t>(index) >> 6] |= bit;
    else
      words_[static_cast<size_t>(index) >> 6] &= ~bit;
  }
  bool get(int index) const { return (words_[static_cast<size_t>(index) >> 6] >> (index & 63)) & 1u; }
  uint64_t count() const;
  std::vector<uint64_t> words() const { return words_; }
  const std::vector<uint64_t>& wordsRef() const { return words_; }

 private:
  std::vector<uint64_t> words_;
};

// The words in order, 8 bytes little-endian each.
std::vector<uint8_t> serializeCompactBooleanArray(const BooleanArray& bits);

// `word_count` words from `position`; an empty result (logged) when the buffer runs out.
std::vector<uint64_t> deserializeCompactBooleanArray(const std::vector<uint8_t>& buffer, size_t& position,
                                                     size_t word_count);

// The same read into `words` (room for `word_count`); false (logged) when the buffer runs out.
bool deserializeCompactBooleanArray(const std::vector<uint8_t>& buffer, size_t& position, size_t word_count,
                                    uint64_t* words);
