// The configuration table: one row per registered byte with the registry's record, the reader's alternative of
// every public configuration, and nothing for any other byte.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "io/HalvexReader.h"
#include "registry/ConfigTable.h"
#include "registry/GeneratorRegistry.h"
#include "serdes/TriePath.h"

using ::halvex::core::serdes::kTrieDims;

namespace {

using halvex::core::common::ConfigParams;
using halvex::core::common::ConfigWire;
using halvex::core::common::findConfigParams;
using halvex::core::registry::tableParams;
using halvex::core::registry::visitConfig;

// Walking all 256 byte values means an extra row fails as surely as a missing one. The table and
// findConfigParams have to agree on whether a byte has a record and on its content.
TEST(ConfigTable, RowsAreExactlyTheRegisteredBytesWithTheirRecords) {
  for (unsigned byte = 0; byte < 256; ++byte) {
    const auto wire = static_cast<ConfigWire>(byte);
    SCOPED_TRACE(byte);
    const auto table = tableParams(wire);
    const auto registered = findConfigParams(wire);
    // Fatal on purpose: the block below tests only table but dereferences both optionals, so their
    // presence has to match first.
    ASSERT_EQ(table.has_value(), registered.has_value());
    if (table) {
      EXPECT_TRUE(*table == *registered);
      EXPECT_EQ(table->wire, byte);
    }
    // The result and the call are checked separately, so a visit that reports a row without
    // calling back, or calls back for a byte without a row, fails.
    bool called = false;
    EXPECT_EQ(visitConfig(wire, [&called](auto) { called = true; }), table.has_value());
    EXPECT_EQ(called, table.has_value());
  }
}

struct RowFacts {
  uint8_t wire;
  const char* name;
  int dims;
  bool readable;
  std::size_t alternative;
};

TEST(ConfigTable, NamesDimensionsAndReaderAlternatives) {
  // Rows stand in the order of kConfigWires, since they are compared by index. Readable rows are
  // numbered from 1 without gaps, and the others hold 0: 0x11 has 5, 0x12 has 0, 0x20 goes on with
  // 6.
  const RowFacts facts[] = {
      {0x00, "1DxT", 1, true, 1},   {0x01, "1DxF", 1, true, 2},   {0x02, "1DxP", 1, true, 3},
      {0x10, "2DxF", 2, true, 4},   {0x11, "2DxP", 2, true, 5},   {0x12, "2DxPc", 2, false, 0},
      {0x20, "3DxF", 3, true, 6},   {0x21, "3DxP", 3, true, 7},   {0x22, "3DxPc", 3, false, 0},
      {0x30, "4DxF", 4, true, 8},   {0x31, "4DxP", 4, true, 9},   {0x32, "4DxPc", 4, false, 0},
  };
  std::vector<uint8_t> wires(std::begin(halvex::core::registry::kConfigWires),
                             std::end(halvex::core::registry::kConfigWires));
  ASSERT_EQ(wires.size(), std::size(facts));
  for (std::size_t i = 0; i < wires.size(); ++i) {
    const auto& f = facts[i];
    EXPECT_EQ(wires[i], f.wire);
    // The row arrives as a value whose type carries the constants, so the static_asserts are
    // settled at compile time, while the EXPECT lines run for the visited row.
    visitConfig(static_cast<ConfigWire>(f.wire), [&f](auto row) {
      using Row = decltype(row);
      EXPECT_EQ(std::string(Row::kName), f.name);
      EXPECT_EQ(Row::kDims, f.dims);
      EXPECT_EQ(Row::kParams.dims, f.dims);
      EXPECT_EQ(Row::kReadable, f.readable);
      EXPECT_EQ(Row::kAlternative, f.alternative);
      if constexpr (Row::kReadable) {
        static_assert(std::is_same_v<halvex::core::registry::RowOfRoot<typename Row::Root>, Row>);
        static_assert(std::is_same_v<std::variant_alternative_t<Row::kAlternative, halvex::core::io::HalvexType>,
                                     std::unique_ptr<typename Row::Root>>);
        static_assert(kTrieDims<typename Row::Root> == Row::kDims);
      } else {
        static_assert(kTrieDims<typename Row::Root> == 0, "a compact root is no public root");
      }
    });
  }
  // Empty, then one alternative per readable row.
  std::size_t readable = 0;
  for (const RowFacts& f : facts) readable += f.readable ? 1 : 0;
  // With nine readable rows above, the variant has ten alternatives. A new readable configuration
  // needs a row in facts as well as an alternative.
  EXPECT_EQ(std::variant_size_v<halvex::core::io::HalvexType>, 1 + readable);
}

}  // namespace
