// libFuzzer target over the bin listing, the export table builder and the one-dimensional CDF, on the buffers
// of FuzzBuffers.h.
//
// A listed configuration is listed exactly when the reader accepts the buffer; then the listing holds the
// records of its dimension count, one per bin of the reader's trie in its order, each with the bin's count
// (against forEachBin and a flattened walk) and lower and upper bound in every dimension (BinListingOracle.h
// decodes them from the bin's key); the table holds one row per bin. Another configuration is never listed.
// CDF answers of an accepted 1DxT, 1DxF or 1DxP buffer lie in [0, 1] and, without interpolation, rise with the
// value, at fixed points for 1DxT and 1DxF. A 1DxP buffer is checked at fewer points, some taken from its
// listed bins, and only when its bins (keys and counts) and header counters are new to the process and either
// the first with a bin or picked by their CRC-32 (one in kPreciseCdfShare): each CDF object builds its own table
// of 2^20 keys and walks it per answer, about a second under this build's instrumentation, and fuzzing meets
// new 1DxP bins nearly once a second.

#include <arrow/api.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <iostream>
#include <limits>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include <spdlog/spdlog.h>

#include "BinListingOracle.h"
#include "FuzzBuffers.h"
#include "TrieFlatten.h"
#include "bin-boundary/BinBoundary.h"
#include "bin-boundary/BinWalk.h"
#include "cdf/CDF.h"
#include "common/Crc32.h"
#include "common/Logger.h"
#include "core/ArrowTableBuilder.h"
#include "io/HalvexReader.h"
#include "registry/ConfigTable.h"
#include "serdes/TriePath.h"

using ::halvex::core::serdes::forEachBin;
using ::halvex::core::serdes::kSlotBits;

namespace {

using halvex::query::bin_boundary::BinBoundary;
using halvex::query::bin_boundary::BinBoundaryResult;
using halvex_fuzz::Bytes;
using halvex_fuzz::fail;

constexpr double kInf = std::numeric_limits<double>::infinity();

std::optional<BinBoundaryResult> listing(const Bytes& buffer) {
  try {
    BinBoundary boundary(buffer);
    return boundary.generateBinBoundaries();
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

template <class Bins>
std::shared_ptr<arrow::Table> tableOf(const Bins& bins) {
  namespace x = halvex::xport::core;
  if constexpr (std::is_same_v<Bins, std::vector<x::Bin1D>>) return x::binsToTable1D(bins);
  else if constexpr (std::is_same_v<Bins, std::vector<x::Bin2D>>) return x::binsToTable2D(bins);
  else if constexpr (std::is_same_v<Bins, std::vector<x::Bin3D>>) return x::binsToTable3D(bins);
  else return x::binsToTable4D(bins);
}

// Key bits per level of a one-dimensional chain, root first.
template <class NodeT>
void chainWidths(std::vector<int>& out) {
  out.push_back(kSlotBits<NodeT>);
  if constexpr (NodeT::kHasChildren) chainWidths<typename NodeT::child_type>(out);
}

template <class Row>
std::vector<oracle::Bin> expectedBins(const bruteforce::PathCounts& paths) {
  if constexpr (Row::kDims == 1) {
    std::vector<int> widths;
    chainWidths<typename Row::Root>(widths);
    return oracle::bins1D(paths, widths);
  } else {
    return oracle::binsND<Row::kDims>(paths);
  }
}

void checkCdf(const Bytes& buffer, const std::vector<double>& ascending) {
  const halvex::query::cdf::CDF cdf(buffer);
  double previous = 0.0;
  for (double x : ascending) {
    for (bool interpolate : {false, true}) {
      const double v = cdf.getCDF(x, interpolate);
      if (!(v >= 0.0 && v <= 1.0)) fail("CDF outside [0, 1] at " + std::to_string(x));
      if (!interpolate && v < previous) fail("CDF falls at " + std::to_string(x));
      if (!interpolate) previous = v;
    }
  }
}

// Key and count of every bin of a trie (forEachBin), in its order.
using KeyedCounts = std::vector<std::pair<uint64_t, uint32_t>>;

constexpr uint32_t kPreciseCdfShare = 4;
// The 1DxP bins and counters met so far, and whether one with a bin was checked.
std::set<std::pair<KeyedCounts, std::vector<uint32_t>>> g_precise_seen;
bool g_precise_checked_a_bin = false;

// Whether the 1DxP CDF of these bins and counters is checked (see the top).
bool preciseCdfDue(const KeyedCounts& keyed, const std::vector<uint32_t>& counters) {
  if (!g_precise_seen.emplace(keyed, counters).second) return false;
  std::vector<uint8_t> bytes;
  const auto append = [&bytes](const auto& v) {
    const auto* p = reinterpret_cast<const uint8_t*>(&v);
    bytes.insert(bytes.end(), p, p + sizeof v);
  };
  for (const auto& [key, count] : keyed) {
    append(key);
    append(count);
  }
  for (uint32_t c : counters) append(c);
  const bool first = !keyed.empty() && !g_precise_checked_a_bin;
  if (!first && crc32(bytes.data(), bytes.size()) % kPreciseCdfShare != 0) return false;
  g_precise_checked_a_bin |= !keyed.empty();
  return true;
}

// 1DxT and 1DxF at fixed points; 1DxP, when due, at the infinities and zeros and at the bounds and middle of its
// first and last bin (each answer walks the table up to its value).
template <class Row>
void checkCdfOf(const Bytes& buffer, const KeyedCounts& keyed, const halvex::core::common::HalvexHeader& h,
                const std::vector<halvex::query::bin_boundary::Bin1D>& bins) {
  if constexpr (Row::kParams.bit_length < 20) {
    checkCdf(buffer, {-kInf, -1e9, -1.0, -0.0, 0.0, 1e-300, 0.5, 1.0, 3.0, 1e9, kInf});
  } else {
    const std::vector<uint32_t> counters = {h.trie_count,     h.pos_inf_count,  h.neg_inf_count,
                                            h.pos_zero_count, h.neg_zero_count, h.nan_count};
    if (!preciseCdfDue(keyed, counters)) return;
    std::vector<double> points = {-kInf, -0.0, 0.0, kInf};
    if (!bins.empty()) {
      for (const auto* bin : {&bins.front(), &bins.back()})
        for (double x : {bin->x_min, bin->x_min + (bin->x_max - bin->x_min) / 2, bin->x_max})
          if (!std::isnan(x)) points.push_back(x);
    }
    // Ascending, -0.0 before 0.0.
    std::sort(points.begin(), points.end(),
              [](double a, double b) { return a < b || (a == b && std::signbit(a) && !std::signbit(b)); });
    checkCdf(buffer, points);
  }
}

void listBuffer(const Bytes& buffer) {
  halvex::core::io::HalvexReader reader;
  halvex::core::io::HalvexType trie;
  bool parsed = false;
  const bool accepted = halvex_fuzz::readerAccepts(buffer, reader, parsed, &trie);
  const auto listed = listing(buffer);
  if (!parsed) {
    if (listed) fail("a buffer whose header is refused was listed");
    return;
  }
  halvex::core::registry::visitConfig(reader.getHeader().config, [&](auto row) {
    using Row = decltype(row);
    if constexpr (halvex::query::bin_boundary::kListable<Row>) {
      if (listed.has_value() != accepted)
        fail(accepted ? "an accepted buffer was not listed" : "a refused buffer was listed");
      if (!accepted) return;
      if (listed->bins.index() != static_cast<std::size_t>(Row::kDims - 1)) fail("records of another dimension count");
      const auto& root = *std::get<Row::kAlternative>(trie);
      KeyedCounts keyed;
      forEachBin(root, [&keyed](uint32_t, uint64_t key, uint32_t c) { keyed.emplace_back(key, c); });
      const auto expected = expectedBins<Row>(bruteforce::flatten(root).paths);
      std::visit(
          [&](const auto& bins) {
            if (bins.size() != keyed.size()) fail("listing and forEachBin disagree on the bin count");
            for (std::size_t i = 0; i < bins.size(); ++i)
              if (bins[i].count != keyed[i].second) fail("listing and forEachBin disagree on a count");
            const std::string mismatch = oracle::binMismatch(bins, expected);
            if (!mismatch.empty()) fail("listing against the trie: " + mismatch);
            if (tableOf(bins)->num_rows() != static_cast<int64_t>(bins.size())) fail("table rows");
          },
          listed->bins);
      if constexpr (Row::kDims == 1) checkCdfOf<Row>(buffer, keyed, reader.getHeader(), std::get<0>(listed->bins));
    } else {
      if (listed) fail("a configuration without a listing was listed");
    }
  });
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  halvex::core::common::coreLogger()->set_level(spdlog::level::off);
  spdlog::set_level(spdlog::level::off);
  std::cout.setstate(std::ios::badbit);  // the listing's header lines
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  halvex_fuzz::forEachBuffer(data, size, listBuffer);
  return 0;
}
