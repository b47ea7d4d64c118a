#pragma once
// Error lines of the row loops and their inserts: the size stop (a trie that outgrows kTrieSizeThreshold) and a
// null root. Out of line and cold, so the row loops keep nothing of them but one call, and need no logger. The
// lines carry the site of the row loop or insert that the generator's own unit hands in.
// A size stop is also noted in the thread's record (SizeStopRecord.h).

#include <cstdint>

#include "common/Compiler.h"
#include "common/Logger.h"

namespace halvex::core::schema {

// One input element in its own element type, as the "Last filed values" line prints it.
class FiledValue {
 public:
  enum class Kind : uint8_t { Double, Float, Int32, Int64 };

  FiledValue(double v) : kind_(Kind::Double) { v_.d = v; }
  FiledValue(float v) : kind_(Kind::Float) { v_.f = v; }
  FiledValue(int32_t v) : kind_(Kind::Int32) { v_.i32 = v; }
  FiledValue(int64_t v) : kind_(Kind::Int64) { v_.i64 = v; }

  Kind kind() const { return kind_; }
  double asDouble() const { return v_.d; }
  float asFloat() const { return v_.f; }
  int32_t asInt32() const { return v_.i32; }
  int64_t asInt64() const { return v_.i64; }

 private:
  Kind kind_;
  union {
    double d;
    float f;
    int32_t i32;
    int64_t i64;
  } v_;
};


// Logs, at error level on the core logger under the row loop's site:
//   "Trie size exceeded threshold limit of 1073741824."
//   "Insertion process stopped at index {index} of the input dataset."
//   "Last filed values -> @ 0: {v0} @ 1: {v1} @ 2: {v2}"
HALVEX_COLD void logSizeStop(const common::SourceLoc& row_loop, int32_t index, FiledValue v0, FiledValue v1,
                             FiledValue v2);
// The same with two values: "Last filed values -> @ 0: {v0} @ 1: {v1}".
HALVEX_COLD void logSizeStop(const common::SourceLoc& row_loop, int32_t index, FiledValue v0, FiledValue v1);
// The same with four values: "... @ 2: {v2} @ 3: {v3}".
HALVEX_COLD void logSizeStop(const common::SourceLoc& row_loop, int32_t index, FiledValue v0, FiledValue v1,
                             FiledValue v2, FiledValue v3);

// Logs "Root is null." at error level on the core logger under the insert's site.
HALVEX_COLD void logNullRoot(const common::SourceLoc& insert);

}  // namespace halvex::core::schema
