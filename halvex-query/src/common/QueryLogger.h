#pragma once
// The "halvex-query" logger.

#include <memory>

#include <spdlog/spdlog.h>

namespace halvex::query::common {

// Created on first use at level info; lives until the process ends.
std::shared_ptr<spdlog::logger> queryLogger();

}  // namespace halvex::query::common
