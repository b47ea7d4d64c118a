#pragma once
// The configuration table: one compile-time row per configuration byte, and visitConfig, the one switch from a
// runtime byte to typed code.
//
//   visitConfig(header.config, [&](auto row) {
//     using Row = decltype(row);
//     if constexpr (Row::kReadable) {
//       std::unique_ptr<typename Row::Root> root = Row::read(buffer, position);
//       ...
//     }
//   });   // false, without a call, for a byte that has no row
//
// A row holds:
//   kWire, kParams       the byte and its ConfigParams record
//   kName, kDims         "1DxT" ..., number of dimensions
//   Root                 root node type (the levels below follow from it; see serdes/TriePath.h)
//   Codec                kBits and encode (one dimension: whole key) or kTopBits, chunk and combine (two to four)
//   kReadable            the reader rebuilds it: kAlternative is its HalvexType index (1 + the readable rows
//                        before it), read/write its payload
//   generate             the generation function, in rows whose generator lives in this component
//
// HalvexType (TrieVariant), kTrieDims (dimsOfRoot) and RowOfRoot follow from the rows in kConfigWires order.
// A new configuration is one more row, its byte in kConfigWires and one more case in visitConfig.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <type_traits>
#include <variant>
#include <vector>

#include "common/BitCodec.h"
#include "common/ValueCodec.h"
#include "registry/ConfigWire.h"
#include "registry/GenerateFunctions.h"
#include "serdes/NodeTypes.h"
#include "serdes/trie1d/1DxF.h"
#include "serdes/trie1d/1DxP.h"
#include "serdes/trie1d/1DxT.h"
#include "serdes/trie2d/2DxF.h"
#include "serdes/trie2d/2DxP.h"
#include "serdes/trie3d/3DxF.h"
#include "serdes/trie3d/3DxP.h"
#include "serdes/trie4d/4DxF.h"
#include "serdes/trie4d/4DxP.h"

namespace halvex::core::registry {

using common::ConfigParams;
using common::ConfigWire;

// ---- Codecs -----------------------------------------------------------------------------------------------------

// One-dimensional key of kBits bits from a value's bit pattern.
template <int Bits, uint32_t (*Encode)(uint64_t, bool)>
struct KeyCodec {
  static constexpr int kBits = Bits;
  static uint32_t encode(uint64_t bits, bool default_mode) noexcept { return Encode(bits, default_mode); }
};

// Precise code of a regular value (10 bits) and the combined key of two to four codes.
struct PreciseCodec {
  static constexpr int kBits = 10;
  static constexpr int kTopBits = 12;  // a value's class follows from its sign and exponent; its code needs more
  static uint32_t chunk(uint64_t bits, bool default_mode) noexcept { return encode_chunk_10b(bits, default_mode); }
  static uint64_t combine(uint32_t a, uint32_t b) { return combine_chunks_10b(a, b); }
  static uint64_t combine(uint32_t a, uint32_t b, uint32_t c) { return combine_chunks_10b(a, b, c); }
  static uint64_t combine(uint32_t a, uint32_t b, uint32_t c, uint32_t d) { return combine_chunks_10b(a, b, c, d); }
};

// Fast code of a regular value (8 bits); 2DxF combines two codes in its own layout.
template <bool TwoDimLayout>
struct FastCodec {
  static constexpr int kBits = 8;
  static constexpr int kTopBits = 14;  // class and code follow from sign, exponent, fraction bits 51 and 50
  static uint32_t chunk(uint64_t bits, bool default_mode) noexcept { return encode_chunk_8b(bits, default_mode); }
  static uint32_t combine(uint32_t a, uint32_t b) {
    if constexpr (TwoDimLayout) return combine_chunks_8b_temp(a, b);
    return combine_chunks_8b(a, b);
  }
  static uint32_t combine(uint32_t a, uint32_t b, uint32_t c) { return combine_chunks_8b(a, b, c); }
  static uint32_t combine(uint32_t a, uint32_t b, uint32_t c, uint32_t d) { return combine_chunks_8b(a, b, c, d); }
};

// ---- Rows -------------------------------------------------------------------------------------------------------

using PayloadBytes = std::vector<uint8_t>;

// Whole payload of a root: reader (null on malformed input, logged; `fault` then names the first fatal error)
// and writer (subtrees and end marker).
template <class RootT, std::unique_ptr<RootT> (*Read)(const PayloadBytes&, size_t&, serdes::PayloadFault*),
          void (*Write)(const RootT&, PayloadBytes&, bool)>
struct PayloadIO {
  static std::unique_ptr<RootT> read(const PayloadBytes& buffer, size_t& position,
                                     serdes::PayloadFault* fault = nullptr) {
    return Read(buffer, position, fault);
  }
  static void write(const RootT& root, PayloadBytes& out) { Write(root, out, true); }
};

template <uint8_t Wire, uint8_t Dims, uint8_t BitLength, uint8_t NodeWidth, uint8_t MWidth, uint8_t PrecisionBits,
          class RootT, class CodecT>
struct ConfigRowBase {
  static constexpr ConfigWire kWire = static_cast<ConfigWire>(Wire);
  static constexpr ConfigParams kParams{Wire, Dims, BitLength, NodeWidth, MWidth, PrecisionBits};
  static constexpr int kDims = Dims;
  using Root = RootT;
  using Codec = CodecT;
};

template <uint8_t Wire>
struct ConfigRow;

// Every configuration byte with a row, in ascending order.
inline constexpr uint8_t kConfigWires[] = {0x00, 0x01, 0x02, 0x10, 0x11, 0x12, 0x20, 0x21, 0x22, 0x30, 0x31, 0x32};

// Readable rows before byte Wire (their rows are complete by then).
template <uint8_t Wire, std::size_t I = 0>
constexpr std::size_t readableRowsBefore() {
  if constexpr (I == sizeof(kConfigWires) || kConfigWires[I] >= Wire) {
    return 0;
  } else {
    return std::size_t{ConfigRow<kConfigWires[I]>::kReadable} + readableRowsBefore<Wire, I + 1>();
  }
}

// A configuration the reader rebuilds: alternative 1 + (readable rows before it) of HalvexType; 0 is empty.
template <uint8_t Wire, class IO>
struct Readable : IO {
  static constexpr bool kReadable = true;
  static constexpr std::size_t kAlternative = 1 + readableRowsBefore<Wire>();
};

// A configuration that is generated but never read back.
struct WriteOnly {
  static constexpr bool kReadable = false;
  static constexpr std::size_t kAlternative = 0;
};

inline std::unique_ptr<TrieNode13> readWhole1DxT(const PayloadBytes& b, size_t& p, serdes::PayloadFault* fault) {
  return deserialize_1DxT(b, p, true, fault);
}

// Template arguments of a row: wire, dims, bit_length, node_width, m_width, precision_bits, root, codec.
template <>
struct ConfigRow<0x00> : ConfigRowBase<0x00, 1, 13, 8, 4, 7, TrieNode13, KeyCodec<13, &encode_key_13b>>,
                         Readable<0x00, PayloadIO<TrieNode13, &readWhole1DxT, &serialize_1DxT>> {
  static constexpr const char* kName = "1DxT";
  static constexpr auto generate = &::generate_1DxT;
};
template <>
struct ConfigRow<0x01> : ConfigRowBase<0x01, 1, 16, 8, 4, 10, TrieNode16, KeyCodec<16, &encode_key_16b>>,
                         Readable<0x01, PayloadIO<TrieNode16, &deserialize_1DxF, &serialize_1DxF>> {
  static constexpr const char* kName = "1DxF";
  static constexpr auto generate = &::generate_1DxF;
};
template <>
struct ConfigRow<0x02> : ConfigRowBase<0x02, 1, 20, 8, 5, 13, TrieNode20, KeyCodec<20, &encode_key_20b>>,
                         Readable<0x02, PayloadIO<TrieNode20, &deserialize_1DxP, &serialize_1DxP>> {
  static constexpr const char* kName = "1DxP";
  static constexpr auto generate = &::generate_1DxP;
};
template <>
struct ConfigRow<0x10> : ConfigRowBase<0x10, 2, 10, 8, 3, 5, Root2DxF, FastCodec<true>>,
                         Readable<0x10, PayloadIO<Root2DxF, &deserialize_2DxF, &serialize_2DxF>> {
  static constexpr const char* kName = "2DxF";
  static constexpr auto generate = &::generate_2DxF;
};
template <>
struct ConfigRow<0x11> : ConfigRowBase<0x11, 2, 12, 10, 4, 6, Root2DxP, PreciseCodec>,
                         Readable<0x11, PayloadIO<Root2DxP, &deserialize_2DxP, &serialize_2DxP>> {
  static constexpr const char* kName = "2DxP";
  static constexpr auto generate = &::generate_2DxP;
};
template <>
struct ConfigRow<0x12> : ConfigRowBase<0x12, 2, 12, 10, 4, 6, Root2DxPc, PreciseCodec>,
                         WriteOnly {
  static constexpr const char* kName = "2DxPc";
};
template <>
struct ConfigRow<0x20> : ConfigRowBase<0x20, 3, 10, 8, 3, 5, Root3DxF, FastCodec<false>>,
                         Readable<0x20, PayloadIO<Root3DxF, &deserialize_3DxF, &serialize_3DxF>> {
  static constexpr const char* kName = "3DxF";
  static constexpr auto generate = &::generate_3DxF;
};
template <>
struct ConfigRow<0x21> : ConfigRowBase<0x21, 3, 12, 10, 4, 6, Root3DxP, PreciseCodec>,
                         Readable<0x21, PayloadIO<Root3DxP, &deserialize_3DxP, &serialize_3DxP>> {
  static constexpr const char* kName = "3DxP";
  static constexpr auto generate = &::generate_3DxP;
};
template <>
struct ConfigRow<0x22> : ConfigRowBase<0x22, 3, 12, 10, 4, 6, Root3DxPc, PreciseCodec>,
                         WriteOnly {
  static constexpr const char* kName = "3DxPc";
};
template <>
struct ConfigRow<0x30> : ConfigRowBase<0x30, 4, 10, 8, 3, 5, Root4DxF, FastCodec<false>>,
                         Readable<0x30, PayloadIO<Root4DxF, &deserialize_4DxF, &serialize_4DxF>> {
  static constexpr const char* kName = "4DxF";
  static constexpr auto generate = &::generate_4DxF;
};
template <>
struct ConfigRow<0x31> : ConfigRowBase<0x31, 4, 12, 10, 4, 6, Root4DxP, PreciseCodec>,
                         Readable<0x31, PayloadIO<Root4DxP, &deserialize_4DxP, &serialize_4DxP>> {
  static constexpr const char* kName = "4DxP";
  static constexpr auto generate = &::generate_4DxP;
};
template <>
struct ConfigRow<0x32> : ConfigRowBase<0x32, 4, 12, 10, 4, 6, Root4DxPc, PreciseCodec>,
                         WriteOnly {
  static constexpr const char* kName = "4DxPc";
};

// Calls f(ConfigRow<byte>{}) for a byte with a row and returns true; false for any other byte.
template <class F>
bool visitConfig(ConfigWire wire, F&& f) {
  switch (static_cast<uint8_t>(wire)) {
    case 0x00: f(ConfigRow<0x00>{}); return true;
    case 0x01: f(ConfigRow<0x01>{}); return true;
    case 0x02: f(ConfigRow<0x02>{}); return true;
    case 0x10: f(ConfigRow<0x10>{}); return true;
    case 0x11: f(ConfigRow<0x11>{}); return true;
    case 0x12: f(ConfigRow<0x12>{}); return true;
    case 0x20: f(ConfigRow<0x20>{}); return true;
    case 0x21: f(ConfigRow<0x21>{}); return true;
    case 0x22: f(ConfigRow<0x22>{}); return true;
    case 0x30: f(ConfigRow<0x30>{}); return true;
    case 0x31: f(ConfigRow<0x31>{}); return true;
    case 0x32: f(ConfigRow<0x32>{}); return true;
    default: return false;
  }
}

// The row of a root type (readable configurations).
template <class RootT, std::size_t I = 0>
constexpr uint8_t wireOfRoot() {
  if constexpr (I == sizeof(kConfigWires)) {
    static_assert(sizeof(RootT) == 0, "no configuration row has this root type");
    return 0;
  } else if constexpr (std::is_same_v<typename ConfigRow<kConfigWires[I]>::Root, RootT> &&
                       ConfigRow<kConfigWires[I]>::kReadable) {
    return kConfigWires[I];
  } else {
    return wireOfRoot<RootT, I + 1>();
  }
}
template <class RootT>
using RowOfRoot = ConfigRow<wireOfRoot<RootT>()>;

// Dimensions of the readable row whose root type is RootT; 0 for any other type.
template <class RootT, std::size_t I = 0>
constexpr int dimsOfRoot() {
  if constexpr (I == sizeof(kConfigWires)) {
    return 0;
  } else if constexpr (std::is_same_v<typename ConfigRow<kConfigWires[I]>::Root, RootT> &&
                       ConfigRow<kConfigWires[I]>::kReadable) {
    return ConfigRow<kConfigWires[I]>::kDims;
  } else {
    return dimsOfRoot<RootT, I + 1>();
  }
}

// Empty, then the owning root of each readable row in kConfigWires order (alternative Row::kAlternative).
template <class Variant, std::size_t I = 0, bool End = (I == sizeof(kConfigWires))>
struct ReadableRoots {
  using type = Variant;
};
template <class... Alternatives, std::size_t I>
struct ReadableRoots<std::variant<Alternatives...>, I, false> {
  using Row = ConfigRow<kConfigWires[I]>;
  using WithRow = std::conditional_t<Row::kReadable,
                                     std::variant<Alternatives..., std::unique_ptr<typename Row::Root>>,
                                     std::variant<Alternatives...>>;
  using type = typename ReadableRoots<WithRow, I + 1>::type;
};
using TrieVariant = typename ReadableRoots<std::variant<std::monostate>>::type;

// Whether a row names a generation function.
template <class Row, class = void>
inline constexpr bool kHasGenerate = false;
template <class Row>
inline constexpr bool kHasGenerate<Row, std::void_t<decltype(Row::generate)>> = true;

// The table's ConfigParams record of a byte, or empty when it has no row.
inline std::optional<ConfigParams> tableParams(ConfigWire wire) {
  std::optional<ConfigParams> params;
  visitConfig(wire, [&params](auto row) { params = decltype(row)::kParams; });
  return params;
}

}  // namespace halvex::core::registry
