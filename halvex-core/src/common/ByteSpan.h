#pragma once
// Bytes read in place: a start and a length, valid while their owner keeps them unchanged. A vector converts
// implicitly, so a function taking a ByteSpan takes a buffer without copying it.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace halvex::core::common {

class ByteSpan {
 public:
  constexpr ByteSpan() noexcept = default;
  constexpr ByteSpan(const uint8_t* data, std::size_t size) noexcept : data_(data), size_(size) {}
  ByteSpan(const std::vector<uint8_t>& buffer) noexcept : data_(buffer.data()), size_(buffer.size()) {}

  constexpr const uint8_t* data() const noexcept { return data_; }
  constexpr std::size_t size() const noexcept { return size_; }
  constexpr bool empty() const noexcept { return size_ == 0; }
  constexpr uint8_t operator[](std::size_t i) const noexcept { return data_[i]; }

 private:
  const uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace halvex::core::common
