// libFuzzer target over the bin listing and the export table builder, on the buffers of FuzzBuffers.h.
//
// A listed configuration is listed exactly when the reader accepts the buffer, with the bins and counts of the
// reader's trie in their order; the table holds one row per bin; CDF answers of an accepted 1DxT or 1DxF buffer
// lie in [0, 1] and rise with the value.

#include <arrow/api.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <limits>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include <spdlog/spdlog.h>

#include "FuzzBuffers.h"
#include "ReaderRoundTrip.h"
#include "bin-boundary/BinBoundary.h"
#include "bin-boundary/BinWalk.h"
#include "cdf/CDF.h"
#include "common/Logger.h"
#include "core/ArrowTableBuilder.h"
#include "io/HalvexReader.h"
#include "registry/ConfigTable.h"
#include "serdes/TriePath.h"

using ::halvex::core::serdes::forEachBin;

namespace {

using halvex::query::bin_boundary::BinBoundary;
using halvex::query::bin_boundary::BinBoundaryResult;
using halvex_fuzz::Bytes;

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

void checkCdf(const Bytes& buffer) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  const halvex::query::cdf::CDF cdf(buffer);
  double previous = 0.0;
  for (double x : {-kInf, -1e9, -1.0, -0.0, 0.0, 1e-300, 0.5, 1.0, 3.0, 1e9, kInf}) {
    for (bool interpolate : {false, true}) {
      const double v = cdf.getCDF(x, interpolate);
      if (!(v >= 0.0 && v <= 1.0)) std::abort();
      if (!interpolate && v < previous) std::abort();
      if (!interpolate) previous = v;
    }
  }
}

void listBuffer(const Bytes& buffer) {
  halvex::core::io::HalvexReader reader;
  bool parsed = false;
  const bool accepted = halvex_fuzz::readerAccepts(buffer, reader, parsed);
  const auto listed = listing(buffer);
  if (!parsed) {
    if (listed) std::abort();
    return;
  }
  halvex::core::registry::visitConfig(reader.getHeader().config, [&](auto row) {
    using Row = decltype(row);
    if constexpr (halvex::query::bin_boundary::kListable<Row>) {
      if (listed.has_value() != accepted) std::abort();
      if (!accepted) return;
      reader.read(buffer);
      const auto trie = reader.takeTrie();
      std::vector<uint32_t> counts;
      forEachBin(*std::get<Row::kAlternative>(trie),
                 [&counts](uint32_t, uint64_t, uint32_t c) { counts.push_back(c); });
      std::visit(
          [&counts](const auto& bins) {
            if (bins.size() != counts.size()) std::abort();
            for (std::size_t i = 0; i < bins.size(); ++i)
              if (bins[i].count != counts[i]) std::abort();
            if (tableOf(bins)->num_rows() != static_cast<int64_t>(bins.size())) std::abort();
          },
          listed->bins);
      // The 20-bit key table (a million entries per query object) would slow every 1DxP input down.
      if constexpr (Row::kDims == 1 && Row::kParams.bit_length < 20) checkCdf(buffer);
    } else {
      if (listed) std::abort();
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
