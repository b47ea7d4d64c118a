#include "registry/GeneratorRegistry.h"
#include "schema/trie1d/1DxF.h"
#include "schema/trie1d/1DxP.h"
#include "schema/trie1d/1DxT.h"
#include "schema/trie2d/2DxF.h"
#include "schema/trie2d/2DxP.h"
#include "schema/trie3d/3DxF.h"
#include "schema/trie3d/3DxP.h"
#include "schema/trie4d/4DxF.h"
#include "schema/trie4d/4DxP.h"

namespace halvex::core::api {

namespace {
struct CoreEntry {
  ConfigParams params;
  GeneratorFactory factory;
};
}  // namespace

bool registerCoreGenerators() {
  const CoreEntry entries[] = {
      {{0x00, 1, 13, 8, 4, 7}, make_factory<schema::trie1d::Generator1DxT>()},
      {{0x01, 1, 16, 8, 4, 10}, make_factory<schema::trie1d::Generator1DxF>()},
      {{0x02, 1, 20, 8, 5, 13}, make_factory<schema::trie1d::Generator1DxP>()},
      {{0x10, 2, 10, 8, 3, 5}, make_factory<schema::trie2d::Generator2DxF>()},
      {{0x11, 2, 12, 10, 4, 6}, make_factory<schema::trie2d::Generator2DxP>()},
      {{0x20, 3, 10, 8, 3, 5}, make_factory<schema::trie3d::Generator3DxF>()},
      {{0x21, 3, 12, 10, 4, 6}, make_factory<schema::trie3d::Generator3DxP>()},
      {{0x30, 4, 10, 8, 3, 5}, make_factory<schema::trie4d::Generator4DxF>()},
      {{0x31, 4, 12, 10, 4, 6}, make_factory<schema::trie4d::Generator4DxP>()},
  };
  auto& registry = GeneratorRegistry::instance();
  for (const auto& e : entries) registry.add(static_cast<ConfigWire>(e.params.wire), e.params, e.factory);
  return true;
}

namespace {
const bool kCoreRegistered = registerCoreGenerators();
}

}  // namespace halvex::core::api
