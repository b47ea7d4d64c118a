// One rule for damaged payloads: the reader, the bin listing and the merge accept the same buffers, and a
// one-dimensional query answers an accepted one within [0, 1].
#include <cstdint>
#include <exception>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <spdlog/spdlog.h>

#include "BruteForce.h"
#include "HalvexMerge.h"
#include "MergeStrategy.h"
#include "bin-boundary/BinBoundary.h"
#include "cdf/CDF.h"
#include "common/Header.h"
#include "shared/QueryFrame.h"
#include "io/VisitTrie.h"
#include "common/Logger.h"
#include "io/HalvexReader.h"
#include "percentile/Percentile.h"
#include "registry/ConfigTable.h"
#include "registry/GenerateFunctions.h"
#include "serdes/NodeTypes.h"

using ::halvex::core::serdes::makeZeroNode;

namespace {

using Bytes = std::vector<uint8_t>;
constexpr double kInf = std::numeric_limits<double>::infinity();

bool readerAccepts(const Bytes& buffer) {
  halvex::core::io::HalvexReader reader;
  reader.read(buffer);
  return halvex::core::io::holdsRoot(reader.takeTrie());
}

bool listingAccepts(const Bytes& buffer) {
  try {
    halvex::query::bin_boundary::BinBoundary listing(buffer);
    (void)listing.generateBinBoundaries();
    return true;
  } catch (const std::runtime_error&) {
    return false;
  }
}

// Merged with an empty buffer of its configuration, where no sum can leave 32 bits.
bool mergeAccepts(const Bytes& buffer, const Bytes& empty) {
  try {
    (void)halvex::merge::mergeHalvex(buffer, empty);
    return true;
  } catch (const std::runtime_error&) {
    return false;
  }
}

template <class Root>
Bytes emptyBuffer(halvex::core::common::ConfigWire wire) {
  Bytes out;
  halvex::core::common::writeHeader(halvex::core::common::makeHeader(wire, 0, 0, 0, 0, 0, 0, 0), out);
  halvex::core::registry::RowOfRoot<Root>::write(*makeZeroNode<Root>(), out);
  halvex::core::common::patchHeader(out, out.size() - 49);
  return out;
}

void expectAnswersInRange(const Bytes& buffer, const std::string& what) {
  const halvex::query::cdf::CDF cdf(buffer);
  const halvex::query::percentile::Percentile percentile(buffer);
  double previous = 0.0;
  for (double x : {-kInf, -3.0, -0.0, 0.0, 0.3, 1.5, 2.5, 7.0, 1e10, kInf}) {
    const double v = cdf.getCDF(x, false), w = cdf.getCDF(x, true);
    EXPECT_TRUE(v >= previous && v <= 1.0 && w >= 0.0 && w <= 1.0) << what << " at " << x;
    previous = v;
  }
  // Only regular values: unless nothing is counted, every percentile lies in a stored bin.
  if (cdf.getCDF(kInf, false) == 0.0) return;
  for (double p : {0.001, 50.0, 99.999}) {
    const double q = percentile.getPercentile(p);
    EXPECT_TRUE(q > -kInf && q < kInf) << what << " percentile " << p << " = " << q;
  }
}

struct Case {
  const char* name;
  std::function<Bytes()> make;
  Bytes empty;
  bool queried = false;  // CDF and Percentile asked too (the larger key tables of 1DxF and 1DxP cost too much)
};

// Every prefix of a small buffer and every payload byte set to 0x00, 0x01 and 0xFF.
TEST(PayloadAcceptance, ReaderListingAndMergeAcceptTheSameDamagedBuffers) {
  using namespace halvex::core::common;
  const std::vector<double> a = {1.5, 2.5, 2.5, 7.0, 0.3};
  const std::vector<double> b = {2.5, -3.0, 1e10, 2.5, 0.3};
  const std::vector<double> c = {7.0, 7.0, 1.5, 0.3, 2.5};
  const std::vector<Case> cases = {
      {"1DxT", [&] { return generate_1DxT(bruteforce::view(a), true); },
       emptyBuffer<TrieNode13>(ConfigWire::Config_1D_Tiny), true},
      {"1DxF", [&] { return generate_1DxF(bruteforce::view(a), true); },
       emptyBuffer<TrieNode16>(ConfigWire::Config_1D_Fast)},
      {"1DxP", [&] { return generate_1DxP(bruteforce::view(a), true); },
       emptyBuffer<TrieNode20>(ConfigWire::Config_1D_Precise)},
      {"2DxP", [&] { return generate_2DxP(bruteforce::view(a), bruteforce::view(b), true); },
       emptyBuffer<Root2DxP>(ConfigWire::Config_2D_Precise)},
      {"3DxP", [&] { return generate_3DxP(bruteforce::view(a), bruteforce::view(b), bruteforce::view(c), true); },
       emptyBuffer<Root3DxP>(ConfigWire::Config_3D_Precise)},
  };
  coreLogger()->set_level(spdlog::level::off);
  halvex::merge::mergeLogger()->set_level(spdlog::level::off);
  const auto quiet = spdlog::default_logger()->level();
  spdlog::set_level(spdlog::level::off);
  ::testing::internal::CaptureStdout();
  for (const Case& k : cases) {
    const Bytes good = k.make();
    std::vector<Bytes> damaged;
    for (std::size_t cut = 49; cut < good.size(); ++cut) damaged.emplace_back(good.begin(), good.begin() + cut);
    for (std::size_t p = 49; p < good.size(); ++p) {
      for (uint8_t v : {uint8_t{0x00}, uint8_t{0x01}, uint8_t{0xFF}}) {
        Bytes bad = good;
        bad[p] = v;
        damaged.push_back(bad);
      }
    }
    int accepted = 0;
    for (std::size_t i = 0; i < damaged.size(); ++i) {
      const Bytes& bad = damaged[i];
      const std::string what = std::string(k.name) + " variant " + std::to_string(i);
      const bool read = readerAccepts(bad);
      accepted += read;
      EXPECT_EQ(listingAccepts(bad), read) << what;
      EXPECT_EQ(mergeAccepts(bad, k.empty), read) << what;
      if (read && k.queried) expectAnswersInRange(bad, what);
    }
    EXPECT_GT(accepted, 0) << k.name;  // some damage is accepted: the cases above test the rule, not just refusals
  }
  (void)::testing::internal::GetCapturedStdout();
  spdlog::set_level(quiet);
  coreLogger()->set_level(spdlog::level::info);
  halvex::merge::mergeLogger()->set_level(spdlog::level::info);
}

}  // namespace
