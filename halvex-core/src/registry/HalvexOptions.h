#pragma once
// Generation options chosen by a caller.

#include <cstdint>

namespace halvex::core::api {

enum class ConfigType : int32_t { XP = 0, XT = 1, XF = 2 };

struct HalvexOptions {
  int32_t dimensions = 1;
  ConfigType type = ConfigType::XP;
  bool default_mode = true;
};

}  // namespace halvex::core::api
