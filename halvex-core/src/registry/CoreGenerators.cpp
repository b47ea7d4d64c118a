/*
 * Fills the process-wide registry with nine generators, from one to four dimensions, by pairing
 * each byte with a factory and looking up its parameter record in the compile-time table. Nothing
 * is generated here, since a factory builds its generator only when the registry's create calls
 * it.
 */
#include "registry/ConfigTable.h"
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
  ConfigWire wire;
  GeneratorFactory factory;
};
}  // namespace

// Records come from the configuration table; the factories from the generator classes.
bool registerCoreGenerators() {
  const CoreEntry entries[] = {
      {ConfigWire::Config_1D_Tiny, make_factory<schema::trie1d::Generator1DxT>()},
      {ConfigWire::Config_1D_Fast, make_factory<schema::trie1d::Generator1DxF>()},
      {ConfigWire::Config_1D_Precise, make_factory<schema::trie1d::Generator1DxP>()},
      {ConfigWire::Config_2D_Fast, make_factory<schema::trie2d::Generator2DxF>()},
      {ConfigWire::Config_2D_Precise, make_factory<schema::trie2d::Generator2DxP>()},
      {ConfigWire::Config_3D_Fast, make_factory<schema::trie3d::Generator3DxF>()},
      {ConfigWire::Config_3D_Precise, make_factory<schema::trie3d::Generator3DxP>()},
      {ConfigWire::Config_4D_Fast, make_factory<schema::trie4d::Generator4DxF>()},
      {ConfigWire::Config_4D_Precise, make_factory<schema::trie4d::Generator4DxP>()},
  };
  auto& registry = GeneratorRegistry::instance();
  // Dereferencing the optional without a test relies on each byte listed above having a row in
  // visitConfig; an entry without one would be undefined behaviour. Before the double colon,
  // registry still names the namespace, because that lookup ignores the local variable.
  for (const auto& e : entries) registry.add(e.wire, *registry::tableParams(e.wire), e.factory);
  return true;
}

}  // namespace halvex::core::api
