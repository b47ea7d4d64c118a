#include "schema/GenerationRun.h"

namespace halvex::core::schema {

using common::coreLogger;

namespace {
const char* boolText(bool b) { return b ? "true" : "false"; }
}  // namespace

void logRunStart(const std::string& id, const char* name, const QuenArray* const* a, int dims, bool mode,
                 const char* fn) {
  auto log = coreLogger();
  switch (dims) {
    case 1:
      HALVEX_LOG_INFO(log, fn, "[generate] [traceID: {}] Generating {} Trie for {} values using default_mode {}.", id,
                      name, a[0]->length, boolText(mode));
      HALVEX_LOG_INFO(log, fn, "[insert] [traceID: {}] Filing and inserting {} values using default_mode {} into {} Trie.",
                      id, a[0]->length, boolText(mode), name);
      break;
    case 2:
      HALVEX_LOG_INFO(log, fn,
                      "[generate] [traceID: {}] Generating {} Trie for {} values in dim1 and {} values in dim2 using "
                      "default_mode {}.",
                      id, name, a[0]->length, a[1]->length, boolText(mode));
      HALVEX_LOG_INFO(log, fn,
                      "[insert] [traceID: {}] Filing and inserting {} values for dim1 and {} values for dim2 using "
                      "default_mode {} into {} Trie.",
                      id, a[0]->length, a[1]->length, boolText(mode), name);
      break;
    case 3:
      HALVEX_LOG_INFO(log, fn,
                      "[generate] [traceID: {}] Generating {} Trie for {} values in dim1, {} values in dim2 and {} "
                      "values in dim3 using default_mode {}.",
                      id, name, a[0]->length, a[1]->length, a[2]->length, boolText(mode));
      HALVEX_LOG_INFO(log, fn,
                      "[insert] [traceID: {}] Filing and inserting {} values for dim1, {} values for dim2 and {} "
                      "values for dim3 using default_mode {} into {} Trie.",
                      id, a[0]->length, a[1]->length, a[2]->length, boolText(mode), name);
      break;
    default:
      HALVEX_LOG_INFO(log, fn,
                      "[generate] [traceID: {}] Generating {} Trie for {} values in dim1, {} values in dim2, {} values "
                      "in dim3 and {} values in dim4 using default_mode {}.",
                      id, name, a[0]->length, a[1]->length, a[2]->length, a[3]->length, boolText(mode));
      HALVEX_LOG_INFO(log, fn,
                      "[insert] [traceID: {}] Filing and inserting {} values for dim1, {} values for dim2, {} values "
                      "for dim3 and {} values for dim4 using default_mode {} into {} Trie.",
                      id, a[0]->length, a[1]->length, a[2]->length, a[3]->length, boolText(mode), name);
      break;
  }
}

void logFillDone(const std::string& id, const char* name, int dims, uint64_t trie_size, const char* fn) {
  auto log = coreLogger();
  if (dims == 1)
    HALVEX_LOG_INFO(log, fn, "[insert] [traceID: {}] Completed filing and inserting values into {} Trie. Final trie size: {}.",
                    id, name, trie_size);
  else
    HALVEX_LOG_INFO(log, fn, "[insert] [traceID: {}] Completed filing and inserting into {} Trie. Final trie size: {}.", id,
                    name, trie_size);
  HALVEX_LOG_INFO(log, fn, "[serialization] [traceID: {}] Serializing {} trie of size {}.", id, name, trie_size);
}

void logRunEnd(const std::string& id, const char* name, const char* fn) {
  auto log = coreLogger();
  HALVEX_LOG_INFO(log, fn, "[serialization] [traceID: {}] Completed serializing {} Trie.", id, name);
  HALVEX_LOG_INFO(log, fn, "[generate] [traceID: {}] Completed generating {} Trie.", id, name);
}

}  // namespace halvex::core::schema
