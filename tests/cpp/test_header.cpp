/*
 * Checks the 49-byte header record from both sides: headers are built with makeHeader, written and
 * patched, then compared byte by byte or read back by parseHeader. validHeader supplies a buffer
 * that parses, a test changes some bytes, and refix renews the CRC where the change must get past
 * that check. Without refix a test shows that an earlier check wins or that the CRC notices the
 * change.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "common/Crc32.h"
#include "common/Endian.h"
#include "common/Header.h"

using namespace halvex::core::common;

namespace {

std::vector<uint8_t> validHeader(ConfigWire wire = ConfigWire::Config_2D_Precise) {
  std::vector<uint8_t> buf;
  // Distinct counts make swapped fields show up in the round trip. The packed types 0x04030201 are
  // stored low byte first, so bytes 9 to 12 become 1, 2, 3, 4.
  writeHeader(makeHeader(wire, 0x04030201u, 7, 1, 2, 3, 4, 5), buf);
  patchHeader(buf, 0);
  return buf;
}

void refix(std::vector<uint8_t>& buf) {
  // The CRC fills the last four bytes of the declared length: 49 puts it at 45, over bytes 0 to
  // 44. A test that raises the length must therefore grow the buffer before it calls this.
  const uint16_t len = readU16LE(buf.data() + 6);
  writeU32LE(buf, len - 4, crc32(buf.data(), len - 4));
}

std::string parseError(const std::vector<uint8_t>& buf) {
  try {
    parseHeader(buf);
  } catch (const std::runtime_error& e) {
    return e.what();
  }
  // An accepted buffer gives an empty text, which matches none of the expected messages.
  return "";
}

}  // namespace

TEST(Crc32, CheckValue) {
  const std::string digits = "123456789";
  EXPECT_EQ(crc32(reinterpret_cast<const uint8_t*>(digits.data()), digits.size()), 0xCBF43926u);
  EXPECT_EQ(crc32(nullptr, 0), 0u);
}

TEST(Header, ByteFormAndRoundTrip) {
  auto buf = validHeader();
  ASSERT_EQ(buf.size(), 49u);
  EXPECT_EQ(std::string(buf.begin(), buf.begin() + 4), "HLVX");
  EXPECT_EQ(readU16LE(buf.data() + 4), 1);
  EXPECT_EQ(readU16LE(buf.data() + 6), 49);
  EXPECT_EQ(buf[8], 0x11);
  EXPECT_EQ(buf[9], 1);
  EXPECT_EQ(buf[12], 4);
  EXPECT_EQ(readU32LE(buf.data() + 45), crc32(buf.data(), 45));

  const HalvexHeader h = parseHeader(buf);
  EXPECT_EQ(h.version, 1);
  EXPECT_EQ(h.header_length, 49);
  EXPECT_EQ(h.config, ConfigWire::Config_2D_Precise);
  EXPECT_EQ(h.data_types, (std::array<uint8_t, 4>{1, 2, 3, 4}));
  EXPECT_EQ(h.trie_count, 7u);
  EXPECT_EQ(h.pos_inf_count, 1u);
  EXPECT_EQ(h.neg_inf_count, 2u);
  EXPECT_EQ(h.pos_zero_count, 3u);
  EXPECT_EQ(h.neg_zero_count, 4u);
  EXPECT_EQ(h.nan_count, 5u);
  EXPECT_EQ(configParams(h), (ConfigParams{0x11, 2, 12, 10, 4, 6}));
}

TEST(Header, DefaultRecord) {
  HalvexHeader h;
  EXPECT_EQ(h.version, 1);
  EXPECT_EQ(h.header_length, 49);
  EXPECT_EQ(h.payload_length, 0u);
  EXPECT_EQ(h.nan_count, 0u);
}

TEST(Header, PatchStoresPayloadLengthAndCrc) {
  auto buf = validHeader();
  buf.insert(buf.end(), {1, 2, 3});
  patchHeader(buf, 3);
  EXPECT_EQ(readU64LE(buf.data() + 13), 3u);
  EXPECT_EQ(parseHeader(buf).payload_length, 3u);
  // The CRC covers the header only.
  buf[50] ^= 0xFF;
  EXPECT_NO_THROW(parseHeader(buf));
}

TEST(Header, WriteAlwaysEmits49AndPatchKeepsCrcInsideHeader) {
  HalvexHeader h = makeHeader(ConfigWire::Config_1D_Tiny, 0, 0, 0, 0, 0, 0, 0);
  h.header_length = 60;  // a parsed longer header handed back to writeHeader
  std::vector<uint8_t> buf;
  writeHeader(h, buf);
  // A CRC placed by the stale length 60 would land at 56 to 59 and overwrite some of these 0xAB
  // payload bytes.
  buf.resize(buf.size() + 20, 0xAB);
  patchHeader(buf, 20);
  EXPECT_EQ(readU16LE(buf.data() + 6), 49);
  EXPECT_EQ(buf[49], 0xAB);  // payload untouched
  EXPECT_EQ(parseHeader(buf).header_length, 49);
}

TEST(Header, PatchRefusesShortBuffer) {
  std::vector<uint8_t> buf(48, 0);
  EXPECT_THROW(
      {
        try {
          patchHeader(buf, 0);
        } catch (const std::runtime_error& e) {
          EXPECT_STREQ(e.what(), "Buffer too small to patch header");
          // Rethrown so that the EXPECT_THROW outside still sees the exception once its text is
          // checked.
          throw;
        }
      },
      std::runtime_error);
  EXPECT_EQ(buf, std::vector<uint8_t>(48, 0));
}

TEST(Header, MakeHeaderKnowsOnlyRegisteredBytes) {
  EXPECT_NO_THROW(makeHeader(kConfig2DxPc, 0, 0, 0, 0, 0, 0, 0));
  try {
    makeHeader(static_cast<ConfigWire>(0x40), 0, 0, 0, 0, 0, 0, 0);
    FAIL();
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "makeHeader: unknown config wire value");
  }
}

// The seven checks of parseHeader, each with the first failure it must report.
TEST(Header, ParseFailuresInOrder) {
  struct Case {
    const char* name;
    std::vector<uint8_t> (*make)();
    const char* message;
  };
  // Without refix the CRC is stale as well, yet the magic and length messages are expected, which
  // puts those checks before the CRC. The unknown config byte needs refix, as the CRC mismatch
  // would be reported first.
  const Case cases[] = {
      {"48 bytes", [] { auto b = validHeader(); b.resize(48); return b; },
       "Buffer too small to contain Halvex header"},
      {"bad magic, bad CRC too", [] { auto b = validHeader(); b[0] = 'X'; return b; }, "Invalid Halvex magic bytes"},
      {"version 2", [] { auto b = validHeader(); b[4] = 2; refix(b); return b; }, "Unsupported Halvex version: 2"},
      {"header_length 48, CRC stale", [] { auto b = validHeader(); b[6] = 48; return b; },
       "header_length smaller than v1 minimum"},
      {"header_length 60 in 59 bytes", [] { auto b = validHeader(); b.resize(59); b[6] = 60; return b; },
       "Buffer too small for declared header_length"},
      {"config byte changed", [] { auto b = validHeader(); b[8] = 0x10; return b; }, "Header CRC-32 mismatch"},
      {"unknown config 0x03", [] { auto b = validHeader(); b[8] = 0x03; refix(b); return b; },
       "Unknown config wire value: 0x03"},
  };
  for (const auto& c : cases) EXPECT_EQ(parseError(c.make()), c.message) << c.name;
}

TEST(Header, EveryHeaderByteAfterMagicIsCovered) {
  // Starts at 8 because a changed version or header_length at 4 to 7 can meet an earlier check
  // with another message. Offsets 45 to 48 are the stored CRC itself, and a flipped bit there must
  // fail too.
  for (size_t off = 8; off < 49; ++off) {
    auto b = validHeader();
    b[off] ^= 0x01;
    EXPECT_EQ(parseError(b), "Header CRC-32 mismatch") << off;
  }
}

TEST(Header, AcceptedVariants) {
  auto v0 = validHeader();
  v0[4] = 0;
  refix(v0);
  EXPECT_EQ(parseHeader(v0).version, 0);

  EXPECT_NO_THROW(parseHeader(validHeader(kConfig3DxPc)));

  // A longer header: CRC of bytes 0..55 at 56; fields still at their fixed offsets.
  auto longer = validHeader();
  // With the length at 60 the old CRC at 45 to 48 becomes ordinary covered bytes, and the new one
  // goes to 56.
  longer.resize(60, 0);
  longer[6] = 60;
  refix(longer);
  const auto h = parseHeader(longer);
  EXPECT_EQ(h.header_length, 60);
  EXPECT_EQ(h.nan_count, 5u);

  // payload_length is not compared with anything.
  auto lying = validHeader();
  writeU64LE(lying, 13, 12345);
  refix(lying);
  EXPECT_EQ(parseHeader(lying).payload_length, 12345u);
}
