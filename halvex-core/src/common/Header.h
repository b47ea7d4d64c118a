#pragma once
// The 49-byte buffer header: record, byte form, validation.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/ByteSpan.h"
#include "registry/ConfigWire.h"

namespace halvex::core::common {

inline constexpr uint16_t kHeaderLength = 49;
inline constexpr size_t kCrcOffset = 45;

struct HalvexHeader {
  uint16_t version = 1;
  uint16_t header_length = kHeaderLength;
  ConfigWire config = ConfigWire::Config_1D_Tiny;
  std::array<uint8_t, 4> data_types{};
  uint64_t payload_length = 0;
  uint32_t trie_count = 0;
  uint32_t pos_inf_count = 0;
  uint32_t neg_inf_count = 0;
  uint32_t pos_zero_count = 0;
  uint32_t neg_zero_count = 0;
  uint32_t nan_count = 0;
};

// `data_types` bytes are taken least significant first. Throws for an unregistered byte.
HalvexHeader makeHeader(ConfigWire wire, uint32_t data_types, uint32_t trie_count, uint32_t pos_inf_count,
                        uint32_t neg_inf_count, uint32_t pos_zero_count, uint32_t neg_zero_count,
                        uint32_t nan_count);

// Appends the 49-byte form with payload length and CRC 0; the length field is always 49.
void writeHeader(const HalvexHeader& header, std::vector<uint8_t>& buffer);

// Stores the payload length and the CRC-32 of the first 45 bytes into a written header.
void patchHeader(std::vector<uint8_t>& buffer, uint64_t payload_length);

// Validates and reads the header at the front of `buffer`; throws std::runtime_error.
HalvexHeader parseHeader(ByteSpan buffer);

ConfigParams configParams(const HalvexHeader& header);

}  // namespace halvex::core::common
