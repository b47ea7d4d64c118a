/*
 * Assembles and splits integers byte by byte with shifts, so the result depends neither on the
 * host's byte order nor on pointer alignment. The readers and the write functions check no bounds:
 * the caller must ensure that the whole field lies inside the buffer. The append functions grow
 * the vector instead.
 */
#pragma once
// Little-endian accessors for serialized structures.

#include <cstddef>
#include <cstdint>
#include <vector>

inline uint16_t readU16LE(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

inline uint32_t readU32LE(const uint8_t* p) {
  // Each byte is widened to unsigned before the shift: as an int, a byte of 0x80 or more shifted
  // by 24 would reach the sign bit.
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

inline uint64_t readU64LE(const uint8_t* p) {
  return static_cast<uint64_t>(readU32LE(p)) | (static_cast<uint64_t>(readU32LE(p + 4)) << 32);
}

// Overwrite existing bytes at `pos`; the vector does not grow.
inline void writeU16LE(std::vector<uint8_t>& buf, size_t pos, uint16_t v) {
  buf[pos] = static_cast<uint8_t>(v);
  buf[pos + 1] = static_cast<uint8_t>(v >> 8);
}

inline void writeU32LE(std::vector<uint8_t>& buf, size_t pos, uint32_t v) {
  for (int i = 0; i < 4; ++i) buf[pos + i] = static_cast<uint8_t>(v >> (8 * i));
}

inline void writeU64LE(std::vector<uint8_t>& buf, size_t pos, uint64_t v) {
  for (int i = 0; i < 8; ++i) buf[pos + i] = static_cast<uint8_t>(v >> (8 * i));
}

// Append helpers for building byte forms.
inline void appendU16LE(std::vector<uint8_t>& buf, uint16_t v) {
  buf.push_back(static_cast<uint8_t>(v));
  buf.push_back(static_cast<uint8_t>(v >> 8));
}

inline void appendU32LE(std::vector<uint8_t>& buf, uint32_t v) {
  for (int i = 0; i < 4; ++i) buf.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

inline void appendU64LE(std::vector<uint8_t>& buf, uint64_t v) {
  for (int i = 0; i < 8; ++i) buf.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
