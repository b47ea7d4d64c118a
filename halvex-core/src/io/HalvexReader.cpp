#include "io/HalvexReader.h"

#include <stdexcept>

#include "common/Logger.h"
#include "serdes/trie1d/1DxF.h"
#include "serdes/trie1d/1DxP.h"
#include "serdes/trie1d/1DxT.h"
#include "serdes/trie2d/2DxF.h"
#include "serdes/trie2d/2DxP.h"
#include "serdes/trie3d/3DxF.h"
#include "serdes/trie3d/3DxP.h"
#include "serdes/trie4d/4DxF.h"
#include "serdes/trie4d/4DxP.h"

namespace halvex::core::io {

using common::ConfigWire;

void HalvexReader::read(const std::vector<uint8_t>& buffer) {
  const common::HalvexHeader header = common::parseHeader(buffer);
  const common::ConfigParams params = common::configParams(header);
  header_ = header;
  dims_ = params.dims;
  bit_length_ = params.bit_length;

  size_t position = header.header_length;
  switch (header.config) {
    case ConfigWire::Config_1D_Tiny:
      trie_.emplace<1>(deserialize_1DxT(buffer, position, true));
      break;
    case ConfigWire::Config_1D_Fast:
      trie_.emplace<2>(deserialize_1DxF(buffer, position));
      break;
    case ConfigWire::Config_1D_Precise:
      trie_.emplace<3>(deserialize_1DxP(buffer, position));
      break;
    case ConfigWire::Config_2D_Fast:
      trie_.emplace<4>(deserialize_2DxF(buffer, position));
      break;
    case ConfigWire::Config_2D_Precise:
      trie_.emplace<5>(deserialize_2DxP(buffer, position));
      break;
    case ConfigWire::Config_3D_Fast:
      trie_.emplace<6>(deserialize_3DxF(buffer, position));
      break;
    case ConfigWire::Config_3D_Precise:
      trie_.emplace<7>(deserialize_3DxP(buffer, position));
      break;
    case ConfigWire::Config_4D_Fast:
      trie_.emplace<8>(deserialize_4DxF(buffer, position));
      break;
    case ConfigWire::Config_4D_Precise:
      trie_.emplace<9>(deserialize_4DxP(buffer, position));
      break;
    default:
      HALVEX_LOG_ERROR(common::coreLogger(), "halvex::core::io::HalvexReader::read",
                       "Unsupported trie configuration: 0x{:02x}", static_cast<unsigned>(header.config));
      throw std::runtime_error("Unsupported Halvex format");
  }
}

}  // namespace halvex::core::io
