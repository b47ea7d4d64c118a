/*
 * Checks the process-wide registry that maps a configuration's wire byte to its parameters and to
 * a factory for its generator. The entries are made while the program loads, so most tests only
 * look up what is already there. The registry object is shared by the tests, and one of them adds
 * an entry under a byte of its own that is not removed again; the order test therefore compares
 * just the first twelve entries. Options lead to the same wire bytes through wireFromOptions,
 * which throws when dimension and type do not go together.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "registry/GeneratorRegistry.h"

using namespace halvex::core::api;
using halvex::core::common::ConfigParams;
using halvex::core::common::ConfigWire;
using halvex::core::common::findConfigParams;

TEST(Registry, EveryConfigurationIsRegisteredAtLoad) {
  // The compact rows differ from the precise ones of the same dimension only in the wire byte:
  // 0x11 and 0x12 both have 2, 12, 10, 4, 6.
  const ConfigParams expected[] = {
      {0x00, 1, 13, 8, 4, 7},  {0x01, 1, 16, 8, 4, 10}, {0x02, 1, 20, 8, 5, 13}, {0x10, 2, 10, 8, 3, 5},
      {0x11, 2, 12, 10, 4, 6}, {0x12, 2, 12, 10, 4, 6}, {0x20, 3, 10, 8, 3, 5},  {0x21, 3, 12, 10, 4, 6},
      {0x22, 3, 12, 10, 4, 6}, {0x30, 4, 10, 8, 3, 5},  {0x31, 4, 12, 10, 4, 6}, {0x32, 4, 12, 10, 4, 6},
  };
  for (const auto& p : expected) {
    const auto found = findConfigParams(static_cast<ConfigWire>(p.wire));
    // ASSERT, because found is dereferenced next and that needs a value.
    ASSERT_TRUE(found.has_value()) << int(p.wire);
    EXPECT_EQ(*found, p) << int(p.wire);
  }
  for (int unknown : {0x03, 0x13, 0x40, 0xFF}) EXPECT_FALSE(findConfigParams(static_cast<ConfigWire>(unknown)));
}

// The load-time registrations run compact first (0x32, 0x22, 0x12), then the nine public ones, whatever the
// order in which the objects were linked.
TEST(Registry, LoadTimeOrderIsCompactThenCore) {
  const std::vector<int> expected = {0x32, 0x22, 0x12, 0x00, 0x01, 0x02, 0x10, 0x11, 0x20, 0x21, 0x30, 0x31};
  const auto& order = GeneratorRegistry::instance().registrationOrder();
  // Guards the indexing below. A longer list is fine, since registrations may also be made after
  // load.
  ASSERT_GE(order.size(), expected.size());
  std::vector<int> at_load;
  for (std::size_t i = 0; i < expected.size(); ++i) at_load.push_back(static_cast<int>(order[i]));
  EXPECT_EQ(at_load, expected);
}

// All twelve configurations have their generator factories from load on; each call makes a new generator.
TEST(Registry, EveryConfigurationHasItsGeneratorAtLoad) {
  const int with_generator[] = {0x00, 0x01, 0x02, 0x10, 0x11, 0x12, 0x20, 0x21, 0x22, 0x30, 0x31, 0x32};
  for (int wire : with_generator) {
    auto a = GeneratorRegistry::instance().create(static_cast<ConfigWire>(wire));
    // Both generators are alive at the same time, so different addresses prove different objects;
    // had the first been freed, its address could be used again.
    auto b = GeneratorRegistry::instance().create(static_cast<ConfigWire>(wire));
    ASSERT_TRUE(a && b) << wire;
    EXPECT_NE(a.get(), b.get());
  }
}

TEST(Registry, FactoryOfUnknownByteThrows) {
  try {
    // The factory function throws for an unknown byte and names it in hex, while create() below
    // just returns null, so direct callers of create() must check the result.
    HalvexGeneratorFactory(static_cast<ConfigWire>(0x40));
    FAIL();
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "HalvexGeneratorFactory: no generator registered for wire 0x40");
  }
  EXPECT_EQ(GeneratorRegistry::instance().create(static_cast<ConfigWire>(0x03)), nullptr);
}

namespace {
// Ignores its input and returns the single byte 42, which shows that create() ran the factory
// registered here.
struct CountingGenerator : HalvexGenerator {
  std::vector<uint8_t> generate(const std::vector<const QuenArray*>&, bool) override { return {42}; }
};
}  // namespace

TEST(Registry, AddOverwritesAndCreateMakesDistinctObjects) {
  auto& reg = GeneratorRegistry::instance();
  const auto wire = static_cast<ConfigWire>(0x7E);  // a byte no configuration uses
  reg.add(wire, {0x7E, 1, 1, 1, 1, 1}, make_factory<CountingGenerator>());
  // The second add under the same byte replaces the parameters: dims goes from 1 to 2, which the
  // next line reads back.
  reg.add(wire, {0x7E, 2, 2, 2, 2, 2}, make_factory<CountingGenerator>());
  EXPECT_EQ(reg.findParams(wire)->dims, 2);
  auto a = reg.create(wire);
  auto b = reg.create(wire);
  ASSERT_TRUE(a && b);
  EXPECT_NE(a.get(), b.get());
  EXPECT_EQ(a->generate({}, true), std::vector<uint8_t>{42});
}

TEST(Registry, WireFromOptions) {
  struct Case {
    int dims;
    ConfigType type;
    int wire;               // -1: throws
    const char* message;
  };
  // The dimension is judged first, then the type within it. XT is valid in one dimension only;
  // with 5 dimensions it gives the dimension message, not one about the type.
  const Case cases[] = {
      {1, ConfigType::XP, 0x02, nullptr},
      {1, ConfigType::XF, 0x01, nullptr},
      {1, ConfigType::XT, 0x00, nullptr},
      {1, static_cast<ConfigType>(7), -1, "Unsupported configuration type for 1D"},
      {2, ConfigType::XP, 0x11, nullptr},
      {2, ConfigType::XF, 0x10, nullptr},
      {2, ConfigType::XT, -1, "Unsupported configuration type for 2D"},
      {3, ConfigType::XP, 0x21, nullptr},
      {3, ConfigType::XF, 0x20, nullptr},
      {3, ConfigType::XT, -1, "Unsupported configuration type for 3D"},
      {4, ConfigType::XP, 0x31, nullptr},
      {4, ConfigType::XF, 0x30, nullptr},
      {4, static_cast<ConfigType>(-1), -1, "Unsupported configuration type for 4D"},
      {0, ConfigType::XP, -1, "Unsupported dimension or configuration"},
      {5, ConfigType::XT, -1, "Unsupported dimension or configuration"},
  };
  for (const auto& c : cases) {
    HalvexOptions o;
    o.dimensions = c.dims;
    o.type = c.type;
    // Set to the opposite of its default, so a result that depended on it would show up against
    // the table.
    o.default_mode = false;  // plays no part
    if (c.wire >= 0) {
      EXPECT_EQ(static_cast<int>(wireFromOptions(o)), c.wire) << c.dims;
    } else {
      try {
        wireFromOptions(o);
        ADD_FAILURE() << c.dims;
      } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), c.message);
      }
    }
  }
}

TEST(Registry, OptionDefaults) {
  HalvexOptions o;
  EXPECT_EQ(o.dimensions, 1);
  // With one dimension, XP leads to wire 0x02 in the table above, so options left as they are
  // select that configuration.
  EXPECT_EQ(o.type, ConfigType::XP);
  EXPECT_TRUE(o.default_mode);
}
