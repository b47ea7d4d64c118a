/*
 * Keeps the parameter record and factory of each configuration byte and turns a byte, or a
 * caller's options, into a new generator. Options are first mapped to a byte, the byte selects a
 * factory, and a missing factory becomes an exception at the outer functions. Lookups see only
 * what add has stored so far, so registration has to come first.
 */
#include "registry/GeneratorRegistry.h"

#include <stdexcept>

#include <fmt/format.h>

namespace halvex::core::api {

// The static local is built on the first call, so registration during load works whatever the
// initialization order of other units.
GeneratorRegistry& GeneratorRegistry::instance() {
  static GeneratorRegistry registry;
  return registry;
}

// Adding a byte again replaces its record and factory but appends to the order once more, so the
// order can hold duplicates.
void GeneratorRegistry::add(ConfigWire wire, const ConfigParams& params, GeneratorFactory factory) {
  params_[wire] = params;
  factories_[wire] = std::move(factory);
  order_.push_back(wire);
}

std::optional<ConfigParams> GeneratorRegistry::findParams(ConfigWire wire) const {
  auto it = params_.find(wire);
  if (it == params_.end()) return std::nullopt;
  return it->second;
}

std::unique_ptr<HalvexGenerator> GeneratorRegistry::create(ConfigWire wire) const {
  auto it = factories_.find(wire);
  // An empty std::function counts as no factory, since calling it would throw
  // std::bad_function_call.
  if (it == factories_.end() || !it->second) return nullptr;
  return it->second();
}

std::unique_ptr<HalvexGenerator> HalvexGeneratorFactory(ConfigWire wire) {
  auto generator = GeneratorRegistry::instance().create(wire);
  if (!generator) {
    throw std::invalid_argument(fmt::format("HalvexGeneratorFactory: no generator registered for wire 0x{:02x}",
                                            static_cast<unsigned>(wire)));
  }
  return generator;
}

// Two dimensions with XF give 0x10, and default-constructed options give 0x02. XT is accepted for
// one dimension only; default_mode plays no part in the choice.
ConfigWire wireFromOptions(const HalvexOptions& options) {
  const ConfigType t = options.type;
  switch (options.dimensions) {
    case 1:
      if (t == ConfigType::XP) return ConfigWire::Config_1D_Precise;
      if (t == ConfigType::XF) return ConfigWire::Config_1D_Fast;
      if (t == ConfigType::XT) return ConfigWire::Config_1D_Tiny;
      throw std::invalid_argument("Unsupported configuration type for 1D");
    case 2:
      if (t == ConfigType::XP) return ConfigWire::Config_2D_Precise;
      if (t == ConfigType::XF) return ConfigWire::Config_2D_Fast;
      throw std::invalid_argument("Unsupported configuration type for 2D");
    case 3:
      if (t == ConfigType::XP) return ConfigWire::Config_3D_Precise;
      if (t == ConfigType::XF) return ConfigWire::Config_3D_Fast;
      throw std::invalid_argument("Unsupported configuration type for 3D");
    case 4:
      if (t == ConfigType::XP) return ConfigWire::Config_4D_Precise;
      if (t == ConfigType::XF) return ConfigWire::Config_4D_Fast;
      throw std::invalid_argument("Unsupported configuration type for 4D");
    default:
      throw std::invalid_argument("Unsupported dimension or configuration");
  }
}

std::unique_ptr<HalvexGenerator> createGenerator(const HalvexOptions& options) {
  return HalvexGeneratorFactory(wireFromOptions(options));
}

}  // namespace halvex::core::api

namespace halvex::core::common {
// Answers from the registry and not from the table, so a byte that has a row but was never added
// yields an empty result.
std::optional<ConfigParams> findConfigParams(ConfigWire wire) {
  return api::GeneratorRegistry::instance().findParams(wire);
}
}  // namespace halvex::core::common
