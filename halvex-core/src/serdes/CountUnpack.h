#pragma once
// The values of a count block, unpacked in one pass: one loop per width, eight values (exactly `width` bytes)
// at a time.

#include <cstddef>
#include <cstdint>

namespace halvex::core::serdes {

// `count` values of `width` bits (1..32, LSB first) from `data` into `out`. The block's bytes must all lie in
// the `readable` bytes from `data`; nothing past them is read. True when one of the values is 0.
bool unpackCounts(int width, const uint8_t* data, std::size_t readable, std::size_t count, uint32_t* out);

}  // namespace halvex::core::serdes
