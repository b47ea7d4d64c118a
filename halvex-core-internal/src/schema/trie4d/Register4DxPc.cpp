#include "registry/GeneratorRegistry.h"

namespace halvex::core::internal::schema::trie4d {

namespace {
bool registerGenerator4DxPc() {
  // The compact generator's factory joins when the generator is built.
  api::GeneratorRegistry::instance().add(static_cast<common::ConfigWire>(0x32),
                                         {0x32, 4, 12, 10, 4, 6}, nullptr);
  return true;
}
bool registered4DxPc = registerGenerator4DxPc();
}  // namespace

}  // namespace halvex::core::internal::schema::trie4d
