/*
 * Writes the progress lines of a generation run in three steps, two lines each: before the fill,
 * between fill and serialization, and after the buffer is built. runGeneration calls the steps in
 * that order with the same trace ID, which ties the lines of one run together. The functions keep
 * no state, and the call site is passed through so that the lines carry the generator's location
 * and not this one.
 */
#include "schema/GenerationRun.h"

#include "common/Logger.h"

namespace halvex::core::schema {

using common::coreLogger;
using common::SourceLoc;

namespace {
const char* boolText(bool b) { return b ? "true" : "false"; }

// The format_string parameter ties the text to the argument types, so placeholders and arguments
// must be changed together.
template <class... Args>
void logInfo(const SourceLoc& site, fmt::format_string<Args...> text, Args&&... args) {
  common::logAt(coreLogger(), common::LogLevel::info, site, text, std::forward<Args>(args)...);
}
}  // namespace

// Reads a[0] up to a[dims - 1], which must be non-null. With dims 2 and lengths 3 and 5, the first
// line reports 3 values in dim1 and 5 in dim2; the lengths are never multiplied.
void logRunStart(const SourceLoc& site, const std::string& id, const char* name, const QuenArray* const* a, int dims,
                 bool mode) {
  switch (dims) {
    case 1:
      logInfo(site, "[generate] [traceID: {}] Generating {} Trie for {} values using default_mode {}.", id, name,
              a[0]->length, boolText(mode));
      // The insert text names the trie last, so name moves behind the mode here; both are strings,
      // and swapping them would still compile.
      logInfo(site, "[insert] [traceID: {}] Filing and inserting {} values using default_mode {} into {} Trie.", id,
              a[0]->length, boolText(mode), name);
      break;
    case 2:
      logInfo(site,
              "[generate] [traceID: {}] Generating {} Trie for {} values in dim1 and {} values in dim2 using "
              "default_mode {}.",
              id, name, a[0]->length, a[1]->length, boolText(mode));
      logInfo(site,
              "[insert] [traceID: {}] Filing and inserting {} values for dim1 and {} values for dim2 using "
              "default_mode {} into {} Trie.",
              id, a[0]->length, a[1]->length, boolText(mode), name);
      break;
    case 3:
      logInfo(site,
              "[generate] [traceID: {}] Generating {} Trie for {} values in dim1, {} values in dim2 and {} "
              "values in dim3 using default_mode {}.",
              id, name, a[0]->length, a[1]->length, a[2]->length, boolText(mode));
      logInfo(site,
              "[insert] [traceID: {}] Filing and inserting {} values for dim1, {} values for dim2 and {} "
              "values for dim3 using default_mode {} into {} Trie.",
              id, a[0]->length, a[1]->length, a[2]->length, boolText(mode), name);
      break;
    // Covers four dimensions, but also any value outside 1 to 3, and reads four array pointers in
    // each case; dims must therefore stay within 1 to 4.
    default:
      logInfo(site,
              "[generate] [traceID: {}] Generating {} Trie for {} values in dim1, {} values in dim2, {} values "
              "in dim3 and {} values in dim4 using default_mode {}.",
              id, name, a[0]->length, a[1]->length, a[2]->length, a[3]->length, boolText(mode));
      logInfo(site,
              "[insert] [traceID: {}] Filing and inserting {} values for dim1, {} values for dim2, {} values "
              "for dim3 and {} values for dim4 using default_mode {} into {} Trie.",
              id, a[0]->length, a[1]->length, a[2]->length, a[3]->length, boolText(mode), name);
      break;
  }
}

// Runs once the fill has set trie_size, the same number buildBuffer then uses to reserve the
// output.
void logFillDone(const SourceLoc& site, const std::string& id, const char* name, int dims, uint64_t trie_size) {
  if (dims == 1)
    logInfo(site, "[insert] [traceID: {}] Completed filing and inserting values into {} Trie. Final trie size: {}.",
            id, name, trie_size);
  else
    logInfo(site, "[insert] [traceID: {}] Completed filing and inserting into {} Trie. Final trie size: {}.", id,
            name, trie_size);
  // Announces work that has not begun yet: buildBuffer runs after this returns.
  logInfo(site, "[serialization] [traceID: {}] Serializing {} trie of size {}.", id, name, trie_size);
}

// Reached only if fill and serialization return normally; after an exception, a run's log lacks
// these two lines.
void logRunEnd(const SourceLoc& site, const std::string& id, const char* name) {
  logInfo(site, "[serialization] [traceID: {}] Completed serializing {} Trie.", id, name);
  logInfo(site, "[generate] [traceID: {}] Completed generating {} Trie.", id, name);
}

}  // namespace halvex::core::schema
