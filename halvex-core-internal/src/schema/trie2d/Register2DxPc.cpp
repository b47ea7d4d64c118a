#include "registry/GeneratorRegistry.h"

namespace halvex::core::internal::schema::trie2d {

namespace {
bool registerGenerator2DxPc() {
  // The compact generator's factory joins when the generator is built.
  api::GeneratorRegistry::instance().add(static_cast<common::ConfigWire>(0x12),
                                         {0x12, 2, 12, 10, 4, 6}, nullptr);
  return true;
}
bool registered2DxPc = registerGenerator2DxPc();
}  // namespace

}  // namespace halvex::core::internal::schema::trie2d
