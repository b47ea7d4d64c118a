#pragma once
// The source location a log line carries, made where the line belongs: the unit's own file and line and the
// function name as a literal. Frames shared by several units log under the site their caller hands them.
//
//   static constexpr LogSite kSite = HALVEX_LOG_SITE("insertintoTrie_4D_4x8");
//   logger->log(kSite, spdlog::level::err, "Root is null.");

#include <spdlog/common.h>

namespace halvex::core::common {

using LogSite = spdlog::source_loc;

}  // namespace halvex::core::common

#define HALVEX_LOG_SITE(func) (::halvex::core::common::LogSite{__FILE__, __LINE__, func})
