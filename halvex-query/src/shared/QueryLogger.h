#pragma once
// The "halvex-query" logger.

#include "common/Logger.h"

namespace halvex::query::shared {

// Created on first use at level info; lives until the process ends.
core::common::Logger queryLogger();

}  // namespace halvex::query::shared
