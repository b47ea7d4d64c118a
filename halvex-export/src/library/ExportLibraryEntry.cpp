#include "library/ExportLibraryAbi.h"

#include <cstring>
#include <exception>
#include <new>
#include <stdexcept>
#include <string>

#include "HalvexExporter.h"
#include "common/Logger.h"

namespace halvex::xport::library {

namespace {

int32_t report(HalvexExportTextSink sink, void* context, const char* text, int32_t status) {
  sink(context, text, std::strlen(text));
  return status;
}

// Called inside a handler: reports the exception in flight. The classes are those the binding layer tells apart
// when it raises a C++ exception in Python, in its order.
int32_t reportCurrent(HalvexExportTextSink sink, void* context) {
  try {
    throw;
  } catch (const std::bad_alloc& e) {
    return report(sink, context, e.what(), kHalvexExportMemoryError);
  } catch (const std::domain_error& e) {
    return report(sink, context, e.what(), kHalvexExportValueError);
  } catch (const std::invalid_argument& e) {
    return report(sink, context, e.what(), kHalvexExportValueError);
  } catch (const std::length_error& e) {
    return report(sink, context, e.what(), kHalvexExportValueError);
  } catch (const std::out_of_range& e) {
    return report(sink, context, e.what(), kHalvexExportIndexError);
  } catch (const std::range_error& e) {
    return report(sink, context, e.what(), kHalvexExportValueError);
  } catch (const std::overflow_error& e) {
    return report(sink, context, e.what(), kHalvexExportOverflowError);
  } catch (const std::exception& e) {
    return report(sink, context, e.what(), kHalvexExportRuntimeError);
  } catch (...) {
    return report(sink, context, "Unknown failure in the export library", kHalvexExportRuntimeError);
  }
}

int32_t exportBuffer(const uint8_t* buffer, size_t buffer_size, const char* output_path, size_t output_path_size,
                     int32_t format, HalvexExportTextSink sink, void* context) noexcept {
  try {
    exportHalvex(halvex::core::common::ByteSpan(buffer, buffer_size), std::string(output_path, output_path_size),
                 static_cast<ExportFormat>(format));
    return kHalvexExportOk;
  } catch (...) {
    return reportCurrent(sink, context);
  }
}

void shutdownLoggers() noexcept { core::common::shutdownLoggers(); }

constexpr HalvexExportApi kApi{HALVEX_EXPORT_ABI_VERSION, &exportBuffer, &shutdownLoggers};

}  // namespace

}  // namespace halvex::xport::library

extern "C" const HalvexExportApi* halvex_export_api(uint32_t abi_version) {
  if (abi_version != HALVEX_EXPORT_ABI_VERSION) return nullptr;
  // The module's periodic flush cannot reach this library's loggers, and a second flusher thread is not started.
  halvex::core::common::flushEachLine();
  return &halvex::xport::library::kApi;
}
