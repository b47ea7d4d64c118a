#pragma once
// Standard CRC-32 (ISO-HDLC / zlib): reflected 0xEDB88320, init and final complement.

#include <cstddef>
#include <cstdint>

uint32_t crc32(const uint8_t* data, size_t length);
