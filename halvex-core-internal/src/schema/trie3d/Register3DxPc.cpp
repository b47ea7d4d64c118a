#include "registry/GeneratorRegistry.h"

namespace halvex::core::internal::schema::trie3d {

namespace {
bool registerGenerator3DxPc() {
  // The compact generator's factory joins when the generator is built.
  api::GeneratorRegistry::instance().add(static_cast<common::ConfigWire>(0x22),
                                         {0x22, 3, 12, 10, 4, 6}, nullptr);
  return true;
}
bool registered3DxPc = registerGenerator3DxPc();
}  // namespace

}  // namespace halvex::core::internal::schema::trie3d
