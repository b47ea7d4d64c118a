#pragma once
// Hand-built 2DxP, 3DxP and 4DxP tries and buffers from rows of values, for the query tests.
//
//   std::vector<precise_test::Row<4>> rows = precise_test::correlatedRows<4>(rng, 5000);
//   std::vector<uint8_t> buffer = precise_test::bufferOfRows<4>(rows);
//
// A row goes where the generators put it: root slot from the classes of its values, path from the combined
// 10-bit codes of its regular values, one 10-bit chunk per level from the top.

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#include "common/BitCodec.h"
#include "common/Header.h"
#include "common/ValueCodec.h"
#include "registry/ConfigWire.h"
#include "serdes/NodeTypes.h"
#include "serdes/trie2d/2DxP.h"
#include "serdes/trie3d/3DxP.h"
#include "serdes/trie4d/4DxP.h"

namespace precise_test {

using ::halvex::core::serdes::makeZeroNode;
using ::halvex::core::serdes::childAt;

using halvex::core::common::ConfigWire;

template <std::size_t D>
using Row = std::array<double, D>;

template <std::size_t D>
struct Config;
template <>
struct Config<2> {
  using Root = Root2DxP;
  static constexpr ConfigWire kWire = ConfigWire::Config_2D_Precise;
  static void write(const Root& r, std::vector<uint8_t>& out) { serialize_2DxP(r, out, true); }
};
template <>
struct Config<3> {
  using Root = Root3DxP;
  static constexpr ConfigWire kWire = ConfigWire::Config_3D_Precise;
  static void write(const Root& r, std::vector<uint8_t>& out) { serialize_3DxP(r, out, true); }
};
template <>
struct Config<4> {
  using Root = Root4DxP;
  static constexpr ConfigWire kWire = ConfigWire::Config_4D_Precise;
  static void write(const Root& r, std::vector<uint8_t>& out) { serialize_4DxP(r, out, true); }
};

// Adds n rows along `path` from `node` (path[0] is the slot of `node`).
template <class NodeT>
void addPathN(NodeT& node, const std::vector<std::size_t>& path, uint32_t n, std::size_t at = 0) {
  if constexpr (NodeT::kHasPresence) node.presence.set(path[at]);
  node.counts[path[at]] += n;
  if constexpr (NodeT::kHasChildren) {
    if (at + 1 < path.size()) {
      uint64_t size = 0;
      addPathN(childAt(node, path[at], size), path, n, at + 1);
    }
  }
}

inline uint64_t combineCodes(const std::vector<uint32_t>& c) {
  switch (c.size()) {
    case 1: return c[0];
    case 2: return combine_chunks_10b(c[0], c[1]);
    case 3: return combine_chunks_10b(c[0], c[1], c[2]);
    case 4: return combine_chunks_10b(uint64_t{c[0]}, uint64_t{c[1]}, uint64_t{c[2]}, uint64_t{c[3]});
    default: return 0;
  }
}

// Root slot and level slots of a row.
template <std::size_t D>
std::vector<std::size_t> pathOf(const Row<D>& row) {
  std::size_t slot = 0;
  std::vector<uint32_t> codes;
  for (double v : row) {
    const uint64_t bits = doubleToBits(v);
    const uint32_t cls = encodeTLE(bits).cls();
    slot = slot * 8 + cls;
    if (cls == 2 || cls == 3 || cls == 5 || cls == 6) codes.push_back(encode_chunk_10b(bits, true));
  }
  std::vector<std::size_t> path{slot};
  const uint64_t key = combineCodes(codes);
  for (std::size_t l = 0; l < codes.size(); ++l) {
    path.push_back(static_cast<std::size_t>((key >> (10 * (codes.size() - 1 - l))) & 0x3FF));
  }
  return path;
}

template <std::size_t D>
void addRow(typename Config<D>::Root& root, const Row<D>& row, uint32_t n = 1) {
  addPathN(root, pathOf<D>(row), n);
}

template <std::size_t D>
std::vector<uint8_t> bufferOf(const typename Config<D>::Root& root) {
  namespace c = halvex::core::common;
  std::vector<uint8_t> out;
  c::writeHeader(c::makeHeader(Config<D>::kWire, 0, 0, 0, 0, 0, 0, 0), out);
  Config<D>::write(root, out);
  c::patchHeader(out, out.size() - 49);
  return out;
}

template <std::size_t D>
std::vector<uint8_t> bufferOfRows(const std::vector<Row<D>>& rows) {
  auto root = makeZeroNode<typename Config<D>::Root>();
  for (const Row<D>& row : rows) addRow<D>(*root, row);
  return bufferOf<D>(*root);
}

// Correlated rows (log-normal first column, the others scaled or shifted from it) with NaN, infinities, zeros
// and negative values mixed in, and some rows of exactly 1.0 (the widest codes).
template <std::size_t D>
std::vector<Row<D>> correlatedRows(std::mt19937_64& rng, std::size_t n) {
  std::lognormal_distribution<double> base(1.0, 1.5);
  std::normal_distribution<double> noise(0.0, 0.3);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  const double inf = std::numeric_limits<double>::infinity();
  const double specials[] = {std::numeric_limits<double>::quiet_NaN(), inf, -inf, 0.0, -0.0, 1.0};
  std::vector<Row<D>> rows(n);
  for (Row<D>& row : rows) {
    const double x = base(rng);
    for (std::size_t d = 0; d < D; ++d) {
      double v = d == 0 ? x : x * std::exp(noise(rng)) * static_cast<double>(d + 1) - static_cast<double>(d);
      if (d == 2) v = -v;
      if (u(rng) < 0.03) v = specials[static_cast<std::size_t>(u(rng) * 6) % 6];
      row[d] = v;
    }
  }
  return rows;
}

}  // namespace precise_test
