#pragma once
// A configuration's codec as the fills take it: the table row's Codec (kBits, kTopBits, chunk, combine) with the
// row's root type.

#include <cstdint>

#include "registry/ConfigTable.h"

namespace halvex::core::schema {

template <uint8_t Wire>
struct RowCodec : registry::ConfigRow<Wire>::Codec {
  using Root = typename registry::ConfigRow<Wire>::Root;
};

}  // namespace halvex::core::schema
