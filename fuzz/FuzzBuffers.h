#pragma once
// The buffers a fuzz input stands for, shared by every target: the input itself (header checks included), and
// the input after its first byte as a payload behind a valid header whose configuration byte comes from that
// first byte, so the CRC passes and the payload readers are reached.
//
// The pairs it stands for, for the merge: each of those buffers beside the good buffer of its configuration, in
// both orders; and the payload buffer beside its tail, in both orders, when the reader reads a trie from it. The
// tail is a second buffer of that configuration whose payload is what follows the records and end marker that
// the reader reads (a seed "cfg-XX-pair" holds two payloads one after the other).

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "ReaderRoundTrip.h"
#include "SeedTries.h"
#include "common/Header.h"
#include "io/HalvexReader.h"
#include "io/VisitTrie.h"
#include "registry/ConfigTable.h"

namespace halvex_fuzz {

// A failed check: what failed on standard error, then abort (libFuzzer keeps the input).
[[noreturn]] inline void fail(const std::string& what) {
  std::cerr << "check failed: " << what << std::endl;
  std::abort();
}

// A configuration byte of the table: the byte itself when it has a row, else one chosen by it.
inline uint8_t wireOf(uint8_t byte) {
  using halvex::core::registry::kConfigWires;
  for (uint8_t w : kConfigWires)
    if (w == byte) return w;
  return kConfigWires[byte % sizeof(kConfigWires)];
}

// The whole input, then (when it has a byte) the payload buffer.
inline std::vector<Bytes> buffersOf(const uint8_t* data, size_t size) {
  std::vector<Bytes> out{Bytes(data, data + size)};
  if (size == 0) return out;
  const auto wire = static_cast<halvex::core::common::ConfigWire>(wireOf(data[0]));
  out.push_back(withHeader(wire, data + 1, size - 1));
  return out;
}

// fn(buffer) for the whole input, then for the payload behind a valid header.
template <class Fn>
void forEachBuffer(const uint8_t* data, size_t size, Fn&& fn) {
  for (const Bytes& buffer : buffersOf(data, size)) fn(buffer);
}

// The reader's verdict, the rule every consumer follows: the header parses (`parsed`), and a root of a public
// configuration comes back (moved to `trie` when given).
inline bool readerAccepts(const Bytes& buffer, halvex::core::io::HalvexReader& reader, bool& parsed,
                          halvex::core::io::HalvexType* trie = nullptr) {
  parsed = false;
  try {
    (void)halvex::core::common::parseHeader(buffer);
    parsed = true;
    reader.read(buffer);
  } catch (const std::exception&) {
    return false;
  }
  auto taken = reader.takeTrie();
  const bool accepted = halvex::core::io::holdsRoot(taken);
  if (trie) *trie = std::move(taken);
  return accepted;
}

// The configuration of a buffer whose header parses; 1DxT for any other.
inline halvex::core::common::ConfigWire configOf(const Bytes& buffer) {
  try {
    return halvex::core::common::parseHeader(buffer).config;
  } catch (const std::exception&) {
    return halvex::core::common::ConfigWire::Config_1D_Tiny;
  }
}

inline constexpr HeaderCounts kGoodCounts{3, 1, 2, 4, 5, 6};

// The seed trie of a public configuration behind a header with kGoodCounts; of 1DxT for any other byte.
inline const Bytes& goodBuffer(halvex::core::common::ConfigWire wire) {
  static std::array<Bytes, 256> made;  // the targets run one input at a time
  Bytes& good = made[static_cast<uint8_t>(wire)];
  if (!good.empty()) return good;
  halvex::core::registry::visitConfig(wire, [&good](auto row) {
    using Row = decltype(row);
    if constexpr (Row::kReadable) {
      Bytes payload;
      writePayload(*seedRoot<Row>(0), payload);
      good = withHeader(Row::kWire, payload, kGoodCounts);
    }
  });
  return good.empty() ? goodBuffer(halvex::core::common::ConfigWire::Config_1D_Tiny) : good;
}

// What follows the records and end marker that the reader reads from `buffer`, behind a valid header of its
// configuration; nothing when no trie is read.
inline std::optional<Bytes> tailBuffer(const Bytes& buffer) {
  std::optional<Bytes> tail;
  halvex::core::common::HalvexHeader header;
  try {
    header = halvex::core::common::parseHeader(buffer);
  } catch (const std::exception&) {
    return tail;
  }
  halvex::core::registry::visitConfig(header.config, [&](auto row) {
    using Row = decltype(row);
    if constexpr (Row::kReadable) {
      size_t position = header.header_length;
      if (readPayload<typename Row::Root>(buffer, position) && position <= buffer.size())
        tail = withHeader(Row::kWire, buffer.data() + position, buffer.size() - position);
    }
  });
  return tail;
}

// fn(first, second) for every pair of the input.
template <class Fn>
void forEachPair(const uint8_t* data, size_t size, Fn&& fn) {
  const std::vector<Bytes> buffers = buffersOf(data, size);
  for (const Bytes& buffer : buffers) {
    const Bytes& good = goodBuffer(configOf(buffer));
    fn(buffer, good);
    fn(good, buffer);
  }
  if (buffers.size() < 2) return;
  if (const auto tail = tailBuffer(buffers[1])) {
    fn(buffers[1], *tail);
    fn(*tail, buffers[1]);
  }
}

}  // namespace halvex_fuzz
