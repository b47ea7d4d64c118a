#pragma once
// The status of one writer step: a failure is logged to the "halvex-export" logger as "<logged>: <status>" at
// the caller's site, then thrown as std::runtime_error.
//
//   checkStep(st, HALVEX_LOG_SITE("saveArrowToFile"), "Failed to write Arrow file");
//   checkOpened(st, HALVEX_LOG_SITE("saveArrowToFile"), "Failed to open Arrow file for writing",
//               "Failed to open Arrow file", path);

#include <string>

#include <arrow/status.h>

#include "common/Logger.h"

namespace halvex::xport::writer {

// Thrown as "<thrown>: <status>", `thrown` being `logged` unless given.
void checkStep(const arrow::Status& status, const halvex::core::common::SourceLoc& where, const char* logged,
               const char* thrown = nullptr);

// A target that could not be opened: thrown as "<thrown>: <path as shown>".
void checkOpened(const arrow::Status& status, const halvex::core::common::SourceLoc& where, const char* logged,
                 const char* thrown, const std::string& path);

}  // namespace halvex::xport::writer
