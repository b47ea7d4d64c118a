#pragma once
// The C entry of the export library. The module opens the library on its first export and calls it through this
// table only: plain values cross, never a C++ exception or a standard-library type.

#include <stddef.h>
#include <stdint.h>

#if defined(_WIN32)
#define HALVEX_EXPORT_LIBRARY_API __declspec(dllexport)
#else
#define HALVEX_EXPORT_LIBRARY_API __attribute__((visibility("default")))
#endif

extern "C" {

// Raised with a new table layout; the module refuses a library of another layout.
#define HALVEX_EXPORT_ABI_VERSION 1u
// Name of the entry function in the library.
#define HALVEX_EXPORT_ENTRY_NAME "halvex_export_api"

// Result of a call: the Python exception class the failure is raised as.
enum HalvexExportStatus : int32_t {
  kHalvexExportOk = 0,
  kHalvexExportRuntimeError = 1,
  kHalvexExportMemoryError = 2,
  kHalvexExportValueError = 3,
  kHalvexExportIndexError = 4,
  kHalvexExportOverflowError = 5,
};

// Receives the text of a failure; `context` is the caller's own.
typedef void (*HalvexExportTextSink)(void* context, const char* text, size_t size);

struct HalvexExportApi {
  uint32_t abi_version;
  // Exports `buffer_size` bytes, read in place during the call (not copied), to the path of `output_path_size`
  // bytes in the format of that number; a failure's text goes to `sink` before the call returns.
  int32_t (*export_buffer)(const uint8_t* buffer, size_t buffer_size, const char* output_path,
                           size_t output_path_size, int32_t format, HalvexExportTextSink sink, void* context);
  // Stops the library's log flusher and flushes its loggers; they stay usable.
  void (*shutdown_loggers)(void);
};

typedef const HalvexExportApi* (*HalvexExportEntry)(uint32_t abi_version);

// The table, or null when `abi_version` is not the library's.
HALVEX_EXPORT_LIBRARY_API const HalvexExportApi* halvex_export_api(uint32_t abi_version);

}  // extern "C"
