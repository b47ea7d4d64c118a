/*
 * Builds, serializes and validates the header in front of a payload. A writer calls makeHeader,
 * then writeHeader on an empty buffer, and patchHeader last, once the payload length is known.
 * patchHeader and parseHeader count from byte 0, so the header has to be at the front of the
 * buffer. Their offsets are literal numbers that must agree with the order of the appends in
 * writeHeader.
 */
#include "common/Header.h"

#include <stdexcept>
#include <string>

#include <fmt/format.h>

#include "common/Crc32.h"
#include "common/Endian.h"
#include "registry/ConfigTable.h"

namespace halvex::core::common {

namespace {
constexpr uint8_t kMagic[4] = {'H', 'L', 'V', 'X'};
}

HalvexHeader makeHeader(ConfigWire wire, uint32_t data_types, uint32_t trie_count, uint32_t pos_inf_count,
                        uint32_t neg_inf_count, uint32_t pos_zero_count, uint32_t neg_zero_count,
                        uint32_t nan_count) {
  if (!registry::tableParams(wire)) throw std::runtime_error("makeHeader: unknown config wire value");
  HalvexHeader h;
  h.config = wire;
  // 0x04030201 is stored as the bytes 1, 2, 3, 4.
  for (int i = 0; i < 4; ++i) h.data_types[i] = static_cast<uint8_t>(data_types >> (8 * i));
  h.trie_count = trie_count;
  h.pos_inf_count = pos_inf_count;
  h.neg_inf_count = neg_inf_count;
  h.pos_zero_count = pos_zero_count;
  h.neg_zero_count = neg_zero_count;
  h.nan_count = nan_count;
  return h;
}

void writeHeader(const HalvexHeader& header, std::vector<uint8_t>& buffer) {
  buffer.reserve(buffer.size() + kHeaderLength);
  buffer.insert(buffer.end(), kMagic, kMagic + 4);
  appendU16LE(buffer, header.version);
  // Only the 49-byte form is ever written, so the length field says 49 whatever the record holds.
  appendU16LE(buffer, kHeaderLength);
  buffer.push_back(static_cast<uint8_t>(header.config));
  buffer.insert(buffer.end(), header.data_types.begin(), header.data_types.end());
  appendU64LE(buffer, header.payload_length);
  appendU32LE(buffer, header.trie_count);
  appendU32LE(buffer, header.pos_inf_count);
  appendU32LE(buffer, header.neg_inf_count);
  appendU32LE(buffer, header.pos_zero_count);
  appendU32LE(buffer, header.neg_zero_count);
  appendU32LE(buffer, header.nan_count);
  // Holds the place of the CRC at bytes 45 to 48 until patchHeader fills it.
  appendU32LE(buffer, 0);
}

void patchHeader(std::vector<uint8_t>& buffer, uint64_t payload_length) {
  if (buffer.size() < kHeaderLength) throw std::runtime_error("Buffer too small to patch header");
  // writeHeader always emits 49 bytes, so the CRC always sits at 45 and covers bytes 0 to 44.
  writeU16LE(buffer, 6, kHeaderLength);
  // The length goes in before the CRC is computed, because bytes 13 to 20 are part of the range it
  // covers.
  writeU64LE(buffer, 13, payload_length);
  writeU32LE(buffer, kCrcOffset, crc32(buffer.data(), kCrcOffset));
}

HalvexHeader parseHeader(ByteSpan buffer) {
  if (buffer.size() < kHeaderLength) throw std::runtime_error("Buffer too small to contain Halvex header");
  const uint8_t* p = buffer.data();
  if (p[0] != kMagic[0] || p[1] != kMagic[1] || p[2] != kMagic[2] || p[3] != kMagic[3])
    throw std::runtime_error("Invalid Halvex magic bytes");
  const uint16_t version = readU16LE(p + 4);
  if (version > 1) throw std::runtime_error("Unsupported Halvex version: " + std::to_string(version));
  const uint16_t header_length = readU16LE(p + 6);
  if (header_length < kHeaderLength) throw std::runtime_error("header_length smaller than v1 minimum");
  // Both limits on header_length are tested before it serves as an offset, which keeps the CRC
  // read below inside the buffer.
  if (header_length > buffer.size()) throw std::runtime_error("Buffer too small for declared header_length");
  // The CRC is taken from the end of the declared header, not from offset 45, so a longer header
  // is accepted and its extra bytes are covered but not returned. With a length of 57, bytes 0 to
  // 52 are checked against the value at 53.
  if (crc32(p, header_length - 4u) != readU32LE(p + header_length - 4))
    throw std::runtime_error("Header CRC-32 mismatch");
  const auto config = static_cast<ConfigWire>(p[8]);
  // Tested after the CRC, so a damaged config byte is normally reported as a CRC mismatch instead.
  if (!registry::tableParams(config))
    throw std::runtime_error(fmt::format("Unknown config wire value: 0x{:02x}", static_cast<unsigned>(p[8])));

  HalvexHeader h;
  h.version = version;
  h.header_length = header_length;
  h.config = config;
  for (int i = 0; i < 4; ++i) h.data_types[i] = p[9 + i];
  h.payload_length = readU64LE(p + 13);
  h.trie_count = readU32LE(p + 21);
  h.pos_inf_count = readU32LE(p + 25);
  h.neg_inf_count = readU32LE(p + 29);
  h.pos_zero_count = readU32LE(p + 33);
  h.neg_zero_count = readU32LE(p + 37);
  h.nan_count = readU32LE(p + 41);
  return h;
}

ConfigParams configParams(const HalvexHeader& header) {
  auto params = registry::tableParams(header.config);
  if (!params) throw std::runtime_error("configParams: unknown config in header");
  return *params;
}

}  // namespace halvex::core::common
