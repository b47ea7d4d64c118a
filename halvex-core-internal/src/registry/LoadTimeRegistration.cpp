// Every configuration is registered while the library loads, from this one initialiser: the compact ones (0x32,
// 0x22, 0x12), then the nine public ones. One unit, so the order does not depend on the order of the objects
// at link time.

#include "registry/GeneratorRegistry.h"
#include "halvex-core-internal/src/schema/trie2d/2DxPc.h"
#include "halvex-core-internal/src/schema/trie3d/3DxPc.h"
#include "halvex-core-internal/src/schema/trie4d/4DxPc.h"

namespace halvex::core::internal {

namespace {

const bool kRegistered = [] {
  schema::trie4d::registerGenerator4DxPc();
  schema::trie3d::registerGenerator3DxPc();
  schema::trie2d::registerGenerator2DxPc();
  return api::registerCoreGenerators();
}();

}  // namespace

}  // namespace halvex::core::internal
