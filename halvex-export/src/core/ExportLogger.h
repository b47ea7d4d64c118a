#pragma once
// The "halvex-export" logger of the export driver, the table builder and the writers.

#include "common/Logger.h"

namespace halvex::xport::core {

// Created on first use at level info; every call returns a handle to the same logger.
halvex::core::common::Logger exportLogger();

}  // namespace halvex::xport::core
