#pragma once
// The source location a log line carries, made where the line belongs: the unit's own file and line and the
// function name as a literal. Frames shared by several units log under the site their caller hands them.
//
//   static constexpr LogSite kSite = HALVEX_LOG_SITE("insertintoTrie_4D_4x8");
//   logAt(coreLogger(), LogLevel::err, kSite, "Root is null.");

#include "common/Logger.h"

namespace halvex::core::common {

using LogSite = SourceLoc;

}  // namespace halvex::core::common
