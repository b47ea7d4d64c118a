/*
 * Builds and logs the error lines for a row loop that passed the trie size limit, and for a null
 * root. The logSizeStop overloads differ only in how many values they take: each joins them into
 * one position-labelled string and passes it to logStopLines, which notes the stop for the thread
 * and then logs. Control then returns to the caller, so ending the row loop is left to it.
 */
#include "schema/SizeStop.h"

#include <string>

#include <fmt/format.h>

#include "common/Logger.h"
#include "schema/SizeStopRecord.h"
#include "serdes/NodeTypes.h"

namespace halvex::core::schema {

namespace {
// The logging library's default form of the element's own type (shortest round trip for floats).
std::string text(const FiledValue& v) {
  // Reading the member that the constructor wrote keeps the element's own precision: a float 0.1
  // prints as 0.1, not as the widened 0.10000000149011612.
  switch (v.kind()) {
    case FiledValue::Kind::Double: return fmt::format("{}", v.asDouble());
    case FiledValue::Kind::Float: return fmt::format("{}", v.asFloat());
    case FiledValue::Kind::Int32: return fmt::format("{}", v.asInt32());
    case FiledValue::Kind::Int64: return fmt::format("{}", v.asInt64());
  }
  return {};
}

void logStopLines(const common::SourceLoc& row_loop, int32_t index, const std::string& values) {
  noteSizeStop(index);
  auto log = common::coreLogger();
  constexpr auto kError = common::LogLevel::err;
  common::logAt(log, kError, row_loop, "Trie size exceeded threshold limit of {}.", kTrieSizeThreshold);
  common::logAt(log, kError, row_loop, "Insertion process stopped at index {} of the input dataset.", index);
  common::logAt(log, kError, row_loop, "Last filed values -> {}", values);
}
}  // namespace

void logSizeStop(const common::SourceLoc& row_loop, int32_t index, FiledValue v0, FiledValue v1) {
  logStopLines(row_loop, index, fmt::format("@ 0: {} @ 1: {}", text(v0), text(v1)));
}

void logSizeStop(const common::SourceLoc& row_loop, int32_t index, FiledValue v0, FiledValue v1, FiledValue v2) {
  logStopLines(row_loop, index, fmt::format("@ 0: {} @ 1: {} @ 2: {}", text(v0), text(v1), text(v2)));
}

void logSizeStop(const common::SourceLoc& row_loop, int32_t index, FiledValue v0, FiledValue v1, FiledValue v2,
                 FiledValue v3) {
  logStopLines(row_loop, index,
               fmt::format("@ 0: {} @ 1: {} @ 2: {} @ 3: {}", text(v0), text(v1), text(v2), text(v3)));
}

void logNullRoot(const common::SourceLoc& insert) {
  common::logAt(common::coreLogger(), common::LogLevel::err, insert, "Root is null.");
}

}  // namespace halvex::core::schema
