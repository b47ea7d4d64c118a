#pragma once
// The configuration byte of a buffer and the descriptor of each configuration.

#include <cstdint>

namespace halvex::core::common {

// High nibble: dimensions - 1. Low nibble: variant (1-D: Tiny, Fast, Precise; 2-4-D: Fast, Precise, compact).
enum class ConfigWire : uint8_t {
  Config_1D_Tiny = 0x00,
  Config_1D_Fast = 0x01,
  Config_1D_Precise = 0x02,
  Config_2D_Fast = 0x10,
  Config_2D_Precise = 0x11,
  Config_3D_Fast = 0x20,
  Config_3D_Precise = 0x21,
  Config_4D_Fast = 0x30,
  Config_4D_Precise = 0x31,
};

// Compact Precise configurations: plain bytes without an enum member.
inline constexpr ConfigWire kConfig2DxPc = static_cast<ConfigWire>(0x12);
inline constexpr ConfigWire kConfig3DxPc = static_cast<ConfigWire>(0x22);
inline constexpr ConfigWire kConfig4DxPc = static_cast<ConfigWire>(0x32);

struct ConfigParams {
  uint8_t wire;
  uint8_t dims;
  uint8_t bit_length;      // key width taken by decodeKey
  uint8_t node_width;      // index width of a top-level node
  uint8_t m_width;         // magnitude bits
  uint8_t precision_bits;  // precision bits
};

inline bool operator==(const ConfigParams& a, const ConfigParams& b) {
  return a.wire == b.wire && a.dims == b.dims && a.bit_length == b.bit_length &&
         a.node_width == b.node_width && a.m_width == b.m_width && a.precision_bits == b.precision_bits;
}

}  // namespace halvex::core::common
