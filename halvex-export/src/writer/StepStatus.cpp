/*
 * Turns a failed Arrow status into one error log line and one std::runtime_error, and does nothing
 * for an OK status. Both checks build their own exception text and share one helper for logging
 * and throwing, so the full status reaches the log even when the exception omits it.
 */
#include "writer/StepStatus.h"

#include <stdexcept>

#include "core/ExportLogger.h"
#include "io/FileReplacement.h"

namespace halvex::xport::writer {

using halvex::core::common::LogLevel;
using halvex::core::common::SourceLoc;

namespace {

[[noreturn]] void fail(const arrow::Status& status, const SourceLoc& where, const char* logged,
                       const std::string& thrown) {
  halvex::core::common::logAt(core::exportLogger(), LogLevel::err, where, "{}: {}", logged, status.ToString());
  throw std::runtime_error(thrown);
}

}  // namespace

void checkStep(const arrow::Status& status, const SourceLoc& where, const char* logged, const char* thrown) {
  if (!status.ok()) fail(status, where, logged, std::string(thrown ? thrown : logged) + ": " + status.ToString());
}

void checkOpened(const arrow::Status& status, const SourceLoc& where, const char* logged, const char* thrown,
                 const std::string& path) {
  // The exception shows the path in place of the status. `thrown` must not be null here, as there
  // is no fallback to `logged`.
  if (!status.ok()) fail(status, where, logged, std::string(thrown) + ": " + halvex::core::io::printablePath(path));
}

}  // namespace halvex::xport::writer
