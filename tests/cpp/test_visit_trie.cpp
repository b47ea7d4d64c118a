// visitTrie: a rebuilt trie reaches its visitor as the row of its configuration byte and its typed root; an
// empty trie or a null root reaches it not at all.

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>

#include "BruteForce.h"
#include "io/HalvexReader.h"
#include "io/VisitTrie.h"
#include "registry/ConfigTable.h"

namespace {

using halvex::core::common::ConfigWire;
using halvex::core::io::HalvexType;

const std::vector<double> kColumn = {1.5, -2.0, 0.0};

// Each dimension gets the same column. The `if constexpr` chain compiles only the `generate` call
// whose argument count matches `Row::kDims`.
template <class Row>
std::vector<uint8_t> bufferOf() {
  const auto v = bruteforce::view(kColumn);
  if constexpr (Row::kDims == 1) return Row::generate(v, true);
  else if constexpr (Row::kDims == 2) return Row::generate(v, v, true);
  else if constexpr (Row::kDims == 3) return Row::generate(v, v, v, true);
  else return Row::generate(v, v, v, v, true);
}

// The defaults describe a visitor that was not called. `root` is type-erased so that one struct
// serves every row type, and it is valid only while the visited trie lives.
struct Visit {
  int calls = 0;
  ConfigWire wire{};
  const void* root = nullptr;
};

Visit visitOf(const HalvexType& trie, bool& returned) {
  Visit seen;
  returned = halvex::core::io::visitTrie(trie, [&seen](auto row, const auto& root) {
    using Row = decltype(row);
    static_assert(std::is_same_v<std::decay_t<decltype(root)>, typename Row::Root>);
    ++seen.calls;
    seen.wire = Row::kWire;
    // Keeps the address rather than a copy, so the caller can check that the visitor saw the
    // trie's own root.
    seen.root = &root;
  });
  return seen;
}

TEST(VisitTrie, EveryReadableConfigurationReachesItsRowAndRoot) {
  int rows = 0;
  for (const uint8_t byte : halvex::core::registry::kConfigWires) {
    halvex::core::registry::visitConfig(static_cast<ConfigWire>(byte), [&](auto row) {
      using Row = decltype(row);
      // Rows failing either condition are discarded at compile time, so `bufferOf` is not
      // instantiated for a row without `generate`.
      if constexpr (Row::kReadable && halvex::core::registry::kHasGenerate<Row>) {
        ++rows;
        halvex::core::io::HalvexReader reader;
        reader.read(bufferOf<Row>());
        const HalvexType trie = reader.takeTrie();
        bool returned = false;
        const Visit seen = visitOf(trie, returned);
        EXPECT_TRUE(returned) << Row::kName;
        EXPECT_TRUE(halvex::core::io::holdsRoot(trie)) << Row::kName;
        EXPECT_EQ(seen.calls, 1) << Row::kName;
        EXPECT_EQ(seen.wire, Row::kWire) << Row::kName;
        EXPECT_EQ(seen.root, std::get<Row::kAlternative>(trie).get()) << Row::kName;
      }
    });
  }
  // Without this the test would pass with nothing checked if no row met the condition above.
  EXPECT_GT(rows, 0);
}

TEST(VisitTrie, EmptyTrieAndNullRootsAreNotVisited) {
  std::vector<HalvexType> tries(1);  // the empty trie
  for (const uint8_t byte : halvex::core::registry::kConfigWires) {
    halvex::core::registry::visitConfig(static_cast<ConfigWire>(byte), [&](auto row) {
      using Row = decltype(row);
      // `emplace` without arguments selects the row's alternative but leaves its pointer null. No
      // buffer is built, so `kReadable` alone is enough here.
      if constexpr (Row::kReadable) tries.emplace_back().template emplace<Row::kAlternative>();
    });
  }
  for (std::size_t i = 0; i < tries.size(); ++i) {
    // Starts as true, so the false expected below must come from `visitTrie`.
    bool returned = true;
    EXPECT_EQ(visitOf(tries[i], returned).calls, 0) << i;
    EXPECT_FALSE(returned) << i;
    EXPECT_FALSE(halvex::core::io::holdsRoot(tries[i])) << i;
  }
}

}  // namespace
