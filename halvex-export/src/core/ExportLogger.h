#pragma once
// The "halvex-export" logger of the export driver, the table builder and the writers.

#include <memory>

#include <spdlog/spdlog.h>

namespace halvex::xport::core {

// Created on first use at level info; every call returns a handle to the same logger.
std::shared_ptr<spdlog::logger> exportLogger();

}  // namespace halvex::xport::core
