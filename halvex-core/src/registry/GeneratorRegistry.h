#pragma once
// Process-wide map from a configuration byte to its descriptor and generator factory.

#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "registry/ConfigWire.h"
#include "registry/HalvexGenerator.h"
#include "registry/HalvexOptions.h"

namespace halvex::core::api {

using common::ConfigParams;
using common::ConfigWire;

using GeneratorFactory = std::function<std::unique_ptr<HalvexGenerator>()>;

class GeneratorRegistry {
 public:
  static GeneratorRegistry& instance();

  void add(ConfigWire wire, const ConfigParams& params, GeneratorFactory factory);
  std::optional<ConfigParams> findParams(ConfigWire wire) const;
  // A new generator, or an empty pointer when the byte has no factory.
  std::unique_ptr<HalvexGenerator> create(ConfigWire wire) const;
  // Every add, oldest first.
  const std::vector<ConfigWire>& registrationOrder() const { return order_; }

 private:
  GeneratorRegistry() = default;
  struct WireHash {
    size_t operator()(ConfigWire w) const noexcept { return static_cast<size_t>(w); }
  };
  std::unordered_map<ConfigWire, ConfigParams, WireHash> params_;
  std::unordered_map<ConfigWire, GeneratorFactory, WireHash> factories_;
  std::vector<ConfigWire> order_;
};

template <class G>
GeneratorFactory make_factory() {
  return [] { return std::unique_ptr<HalvexGenerator>(new G()); };
}

// Registers the nine public configurations; always true. Runs at load after the compact configurations
// (halvex-core-internal's LoadTimeRegistration).
bool registerCoreGenerators();

// Generator of a configuration byte; throws std::invalid_argument when none is registered.
std::unique_ptr<HalvexGenerator> HalvexGeneratorFactory(ConfigWire wire);

// Configuration byte for the options' dimensions and type.
ConfigWire wireFromOptions(const HalvexOptions& options);

std::unique_ptr<HalvexGenerator> createGenerator(const HalvexOptions& options);

}  // namespace halvex::core::api

namespace halvex::core::common {
std::optional<ConfigParams> findConfigParams(ConfigWire wire);
}
