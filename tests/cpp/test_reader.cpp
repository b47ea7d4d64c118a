// HalvexReader over whole buffers, and writing buffers to files.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <stdexcept>
#include <string>

#include "LogCapture.h"
#include "PayloadTestUtil.h"
#include "common/Crc32.h"
#include "common/Endian.h"
#include "common/Header.h"
#include "common/ValueCodec.h"
#include "serdes/Bits.h"
#include "io/BufferFile.h"
#include "io/HalvexReader.h"
#include "serdes/trie1d/1DxF.h"
#include "serdes/trie1d/1DxP.h"
#include "serdes/trie1d/1DxT.h"
#include "serdes/trie2d/2DxF.h"
#include "serdes/trie2d/2DxP.h"
#include "serdes/trie3d/3DxF.h"
#include "serdes/trie3d/3DxP.h"
#include "serdes/trie4d/4DxF.h"
#include "serdes/trie4d/4DxP.h"

using ::halvex::core::serdes::makeZeroNode;

using halvex::core::common::ConfigWire;
using halvex::core::io::HalvexReader;
using halvex::core::io::HalvexType;
using namespace payload_test;
using Bytes = std::vector<uint8_t>;

namespace {

// Header (with the given special counts) + payload, length and CRC patched.
Bytes buildBuffer(ConfigWire wire, const Bytes& payload, uint32_t pos_inf = 0, uint32_t nan = 0) {
  // makeHeader has no payload to measure yet, so the header's length and CRC are settled only by
  // patchHeader below. The payload is added in between and lands directly behind the header.
  const auto header = halvex::core::common::makeHeader(wire, 0, 0, pos_inf, 0, 0, 0, nan);
  Bytes buffer;
  halvex::core::common::writeHeader(header, buffer);
  append(buffer, payload);
  // Runs last because the length goes into the header bytes that the CRC covers; changing a header
  // byte after this call makes read() throw.
  halvex::core::common::patchHeader(buffer, payload.size());
  return buffer;
}

// The payload of an empty trie of each public configuration.
template <class RootT>
Bytes emptyPayload(void (*write)(const RootT&, Bytes&, bool)) {
  Bytes out;
  // The zero root is a temporary that lives until the end of this statement, long enough for the
  // writer to walk it into out.
  write(*makeZeroNode<RootT>(), out, true);
  return out;
}

// One row per public configuration: the wire byte to put in the header and what the reader must
// report for it. Two tests loop over these rows, so a new configuration gets both checks by adding
// a row.
struct Config {
  const char* name;
  ConfigWire wire;
  int dims;
  int bit_length;
  // Index of the HalvexType alternative that read() must select. Index 0 is the state of a reader
  // that has read nothing, so the configurations take 1 to 9.
  size_t alternative;
  // A std::function hides the root type, which differs from row to row, and builds a fresh payload
  // on each call, so a test may cut its copy short.
  std::function<Bytes()> payload;
};

const std::vector<Config>& publicConfigs() {
  // Built on the first call and kept, so the returned reference stays valid for the whole run.
  static const std::vector<Config> configs = {
      {"1DxT", ConfigWire::Config_1D_Tiny, 1, 13, 1, [] { return emptyPayload<TrieNode13>(serialize_1DxT); }},
      {"1DxF", ConfigWire::Config_1D_Fast, 1, 16, 2, [] { return emptyPayload<TrieNode16>(serialize_1DxF); }},
      {"1DxP", ConfigWire::Config_1D_Precise, 1, 20, 3, [] { return emptyPayload<TrieNode20>(serialize_1DxP); }},
      {"2DxF", ConfigWire::Config_2D_Fast, 2, 10, 4, [] { return emptyPayload<Root2DxF>(serialize_2DxF); }},
      {"2DxP", ConfigWire::Config_2D_Precise, 2, 12, 5, [] { return emptyPayload<Root2DxP>(serialize_2DxP); }},
      {"3DxF", ConfigWire::Config_3D_Fast, 3, 10, 6, [] { return emptyPayload<Root3DxF>(serialize_3DxF); }},
      {"3DxP", ConfigWire::Config_3D_Precise, 3, 12, 7, [] { return emptyPayload<Root3DxP>(serialize_3DxP); }},
      {"4DxF", ConfigWire::Config_4D_Fast, 4, 10, 8, [] { return emptyPayload<Root4DxF>(serialize_4DxF); }},
      {"4DxP", ConfigWire::Config_4D_Precise, 4, 12, 9, [] { return emptyPayload<Root4DxP>(serialize_4DxP); }},
  };
  return configs;
}

// True when the variant holds a non-null root.
bool holdsRoot(const HalvexType& trie) {
  return std::visit(
      [](const auto& alt) {
        // The test must be made at compile time: monostate has no comparison with nullptr, so the
        // other branch would not compile for it.
        if constexpr (std::is_same_v<std::decay_t<decltype(alt)>, std::monostate>)
          return false;
        else
          return alt != nullptr;
      },
      trie);
}

std::filesystem::path scratchPath(const std::string& name) {
  const auto dir = std::filesystem::temp_directory_path() / "halvex-reader-test";
  // Makes only the common directory and does not fail if it exists. Nothing is created for name
  // itself, which the unopenable-file test relies on.
  std::filesystem::create_directories(dir);
  return dir / name;
}

// Reads raw bytes, without line-end translation. A file that cannot be opened gives an empty
// result, not an error, so compare against content that is not empty.
Bytes readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

TEST(HalvexReader, NewReaderIsEmpty) {
  // Every getter, and takeTrie() too, may be called before the first read(). The header then
  // already has version 1 and a length of 49, with no payload.
  HalvexReader reader;
  EXPECT_EQ(reader.getDims(), 0);
  EXPECT_EQ(reader.getBitLength(), 0);
  EXPECT_EQ(reader.getHeader().version, 1);
  EXPECT_EQ(reader.getHeader().header_length, 49);
  EXPECT_EQ(reader.getHeader().payload_length, 0u);
  EXPECT_EQ(reader.takeTrie().index(), 0u);
}

TEST(HalvexReader, EveryPublicConfiguration) {
  for (const auto& c : publicConfigs()) {
    SCOPED_TRACE(c.name);
    const Bytes payload = c.payload();
    HalvexReader reader;
    // The counts 3 and 7 differ so that a mix-up of the two header fields would show. The buffer
    // is a temporary, gone after this statement, so the checks below also need the reader to have
    // kept its own header and trie.
    reader.read(buildBuffer(c.wire, payload, 3, 7));
    EXPECT_EQ(reader.getDims(), c.dims);
    EXPECT_EQ(reader.getBitLength(), c.bit_length);
    EXPECT_EQ(reader.getHeader().config, c.wire);
    EXPECT_EQ(reader.getHeader().payload_length, payload.size());
    EXPECT_EQ(reader.getHeader().pos_inf_count, 3u);
    EXPECT_EQ(reader.getHeader().nan_count, 7u);
    const HalvexType trie = reader.takeTrie();
    EXPECT_EQ(trie.index(), c.alternative);
    EXPECT_TRUE(holdsRoot(trie));
  }
}

TEST(HalvexReader, RebuildsTheWrittenTrie) {
  // A fixed seed gives the same tries on each run, so a failure can be repeated.
  std::mt19937_64 rng(5);
  const auto root1 = randomTrie<TrieNode20>(rng, 2);
  // The callback gives the number of levels below a root slot: one per set bit of the slot's mask,
  // thus 0, 1 or 2 in two dimensions.
  const auto root2 = randomRoot<Root2DxP>(rng, [](size_t s) { return popcount64(regularMask2D(s)); });
  Bytes p1, p2;
  serialize_1DxP(*root1, p1, true);
  serialize_2DxP(*root2, p2, true);

  HalvexReader r1, r2;
  r1.read(buildBuffer(ConfigWire::Config_1D_Precise, p1));
  r2.read(buildBuffer(ConfigWire::Config_2D_Precise, p2));
  auto t1 = r1.takeTrie();
  auto t2 = r2.takeTrie();
  // ASSERT rather than EXPECT, because std::get on another alternative would throw and hide the
  // wrong index.
  ASSERT_EQ(t1.index(), 3u);
  ASSERT_EQ(t2.index(), 5u);
  EXPECT_TRUE(sameTrie(std::get<3>(t1), root1));
  EXPECT_TRUE(sameTrie(std::get<5>(t2), root2));
}

TEST(HalvexReader, BytesAfterTheEndMarkerAreIgnored) {
  std::mt19937_64 rng(9);
  const auto root = randomTrie<TrieNode13>(rng, 1);
  Bytes payload;
  serialize_1DxT(*root, payload, true);
  Bytes trailing = payload;
  // These five bytes are counted in payload_length, since buildBuffer gets the longer vector. The
  // length therefore cannot tell the reader where the trie ends; only the end marker can.
  append(trailing, {0x00, 0x13, 0xFF, 0x7E, 0x01});

  HalvexReader reader;
  reader.read(buildBuffer(ConfigWire::Config_1D_Tiny, trailing));
  auto trie = reader.takeTrie();
  ASSERT_EQ(trie.index(), 1u);
  EXPECT_TRUE(sameTrie(std::get<1>(trie), root));
}

// The payload starts at header_length, which may exceed 49.
TEST(HalvexReader, PayloadStartsAtTheDeclaredHeaderLength) {
  std::mt19937_64 rng(11);
  const auto root = randomTrie<TrieNode16>(rng, 1);
  Bytes payload;
  serialize_1DxF(*root, payload, true);
  // Built over an empty payload, so payload_length is 0 and stays 0 when the real payload is
  // appended below. The trie must be rebuilt all the same.
  Bytes buffer = buildBuffer(ConfigWire::Config_1D_Fast, {});
  buffer.resize(53, 0xAB);  // four more header bytes, the CRC moves to 49..52
  writeU16LE(buffer, 6, 53);
  // Must follow the write of the new header length, which the CRC covers. Bytes 45 to 48, the CRC
  // of the 49-byte header, now count as ordinary header bytes.
  writeU32LE(buffer, 49, crc32(buffer.data(), 49));
  append(buffer, payload);

  HalvexReader reader;
  reader.read(buffer);
  EXPECT_EQ(reader.getHeader().header_length, 53);
  auto trie = reader.takeTrie();
  ASSERT_EQ(trie.index(), 2u);
  EXPECT_TRUE(sameTrie(std::get<2>(trie), root));
}

TEST(HalvexReader, CompactConfigurationsAreRefused) {
  const std::pair<ConfigWire, int> compact[] = {{halvex::core::common::kConfig2DxPc, 2},
                                                {halvex::core::common::kConfig3DxPc, 3},
                                                {halvex::core::common::kConfig4DxPc, 4}};
  const Bytes tiny = buildBuffer(ConfigWire::Config_1D_Tiny, emptyPayload<TrieNode13>(serialize_1DxT));
  for (const auto& [wire, dims] : compact) {
    const auto byte = static_cast<unsigned>(wire);
    SCOPED_TRACE(byte);
    HalvexReader reader;
    reader.read(tiny);  // a trie that the refusal must leave in place
    Bytes end = {0xFF, 0xFF, 0xFF, 0xFF};
    const Bytes buffer = buildBuffer(wire, end);

    // Installed after the first read so that only log lines of the refused read are captured. The
    // pattern gives level, function and message, separated by bars.
    LogCapture capture(halvex::core::common::coreLogger(), "%l|%!|%v");
    try {
      reader.read(buffer);
      ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "Unsupported Halvex format");
    }
    // The text needs five bytes with its terminator, for example 0x12, so eight are enough.
    char hex[8];
    std::snprintf(hex, sizeof hex, "0x%02x", byte);
    EXPECT_EQ(capture.lines(), std::vector<std::string>{"error|halvex::core::io::HalvexReader::read|"
                                                        "Unsupported trie configuration: " +
                                                        std::string(hex)});
    // The refusal comes after the header has been taken over: header, dimensions and bit length
    // now describe the refused buffer, while the trie is still the 1DxT one read before. After
    // this exception the two do not belong together.
    EXPECT_EQ(reader.getHeader().config, wire);
    EXPECT_EQ(reader.getDims(), dims);
    EXPECT_EQ(reader.getBitLength(), 12);
    const auto trie = reader.takeTrie();
    EXPECT_EQ(trie.index(), 1u);
    EXPECT_TRUE(holdsRoot(trie));
  }
}

TEST(HalvexReader, HeaderFailureLeavesTheReaderUntouched) {
  HalvexReader reader;
  reader.read(buildBuffer(ConfigWire::Config_2D_Fast, emptyPayload<Root2DxF>(serialize_2DxF)));
  Bytes bad = buildBuffer(ConfigWire::Config_1D_Tiny, emptyPayload<TrieNode13>(serialize_1DxT));
  // Byte 20 lies in front of the stored CRC, so one flipped bit is enough. Unlike a refused
  // configuration, this fails before the reader changes anything, and all getters still describe
  // the 2DxF buffer.
  bad[20] ^= 0x01;  // CRC no longer matches
  EXPECT_THROW(reader.read(bad), std::runtime_error);
  EXPECT_EQ(reader.getDims(), 2);
  EXPECT_EQ(reader.getBitLength(), 10);
  EXPECT_EQ(reader.getHeader().config, ConfigWire::Config_2D_Fast);
  const auto trie = reader.takeTrie();
  EXPECT_EQ(trie.index(), 4u);
  EXPECT_TRUE(holdsRoot(trie));
}

// A payload that cannot be rebuilt keeps the configuration's alternative with a null root; no exception.
TEST(HalvexReader, UnreadablePayloadGivesTheAlternativeWithoutRoot) {
  for (const auto& c : publicConfigs()) {
    SCOPED_TRACE(c.name);
    Bytes payload = c.payload();
    payload.resize(5);  // ends inside the root's presence words
    HalvexReader reader;
    // buildBuffer takes the length from the shortened payload, so the header is valid and only the
    // rebuilding of the trie can fail.
    EXPECT_NO_THROW(reader.read(buildBuffer(c.wire, payload)));
    EXPECT_EQ(reader.getDims(), c.dims);
    const auto trie = reader.takeTrie();
    // The index alone does not show success: callers have to test the pointer as well.
    EXPECT_EQ(trie.index(), c.alternative);
    EXPECT_FALSE(holdsRoot(trie));
  }
  // 1DxF cut inside its end marker: null root; 2DxP cut the same way keeps its root.
  Bytes fast = emptyPayload<TrieNode16>(serialize_1DxF);
  fast.pop_back();
  Bytes precise2d = emptyPayload<Root2DxP>(serialize_2DxP);
  precise2d.pop_back();
  HalvexReader rf, rp;
  rf.read(buildBuffer(ConfigWire::Config_1D_Fast, fast));
  rp.read(buildBuffer(ConfigWire::Config_2D_Precise, precise2d));
  const auto tf = rf.takeTrie();
  const auto tp = rp.takeTrie();
  EXPECT_EQ(tf.index(), 2u);
  EXPECT_FALSE(holdsRoot(tf));
  EXPECT_EQ(tp.index(), 5u);
  EXPECT_TRUE(holdsRoot(tp));
}

TEST(HalvexReader, TakeTrieLeavesTheAlternativeWithoutRoot) {
  HalvexReader reader;
  reader.read(buildBuffer(ConfigWire::Config_3D_Precise, emptyPayload<Root3DxP>(serialize_3DxP)));
  // Taking hands the root over to first, so the reader's own pointer is null from here on, though
  // the variant keeps index 7.
  const auto first = reader.takeTrie();
  EXPECT_EQ(first.index(), 7u);
  EXPECT_TRUE(holdsRoot(first));
  const auto second = reader.takeTrie();
  EXPECT_EQ(second.index(), 7u);
  EXPECT_FALSE(holdsRoot(second));
  EXPECT_EQ(reader.getDims(), 3);  // nothing else changes

  // Move construction carries the dimensions along even after the trie has been taken.
  HalvexReader moved(std::move(reader));
  EXPECT_EQ(moved.getDims(), 3);
}

TEST(BufferFile, UnopenableFileThrowsAndPrints) {
  const auto path = scratchPath("no-such-dir") / "sub" / "out.hlvx";
  // Removes what an earlier run may have left. Opening a file does not create its parent
  // directories, so the open below has to fail.
  std::filesystem::remove_all(scratchPath("no-such-dir"));
  // Capture has to start before the call and runs until GetCapturedStderr below, which also ends
  // it.
  testing::internal::CaptureStderr();
  try {
    halvex::core::io::writeBufferToFile(Bytes{1, 2, 3}, path.string());
    ADD_FAILURE() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Unable to open file for writing.");
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Unable to open file for writing.\n");
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(BufferFile, EmptyBufferCreatesAnEmptyFile) {
  const auto path = scratchPath("empty.hlvx");
  // Without this, a file from an earlier run would satisfy the checks even if nothing were
  // written.
  std::filesystem::remove(path);
  halvex::core::io::writeBufferToFile({}, path.string());
  ASSERT_TRUE(std::filesystem::exists(path));
  EXPECT_EQ(std::filesystem::file_size(path), 0u);
}

TEST(BufferFile, OverwriteReplacesTheContent) {
  const auto path = scratchPath("overwrite.hlvx");
  Bytes big(1000);
  // The cast keeps the low eight bits: i = 37 gives 259, stored as 3. As 7 is odd, the 1000 bytes
  // run through all 256 values.
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<uint8_t>(i * 7);
  halvex::core::io::writeBufferToFile(big, path.string());
  EXPECT_EQ(readFile(path), big);
  const Bytes small = {0xFF, 0x00, 0x0A, 0x0D, 0x1A};  // bytes a text-mode stream would alter
  // Five bytes over a file of 1000: if the old content were not cut off, 995 old bytes would
  // remain and the comparison would fail.
  halvex::core::io::writeBufferToFile(small, path.string());
  EXPECT_EQ(readFile(path), small);
}

TEST(BufferFile, FailedWriteThrows) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  try {
    // The Linux device /dev/full can be opened, but writing to it fails for lack of space. This
    // reaches the write error, whose message names the path, and not the open error.
    halvex::core::io::writeBufferToFile(Bytes(100000, 0x42), "/dev/full");
    ADD_FAILURE() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Failed to write file: /dev/full");
  }
}
