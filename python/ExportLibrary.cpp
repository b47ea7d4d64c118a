#include "ExportLibrary.h"

#include <filesystem>
#include <new>
#include <stdexcept>
#include <string>

#include <pybind11/pybind11.h>

#include "library/ExportLibraryAbi.h"

#if defined(_WIN32)
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace halvex::python {

namespace py = pybind11;

namespace {

namespace fs = std::filesystem;

// Any object of the module: its address tells the loader which file the module is.
const char kModuleAnchor = 0;

fs::path moduleDirectory() {
#if defined(_WIN32)
  HMODULE self = nullptr;
  if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          reinterpret_cast<LPCWSTR>(&kModuleAnchor), &self)) {
    throw std::runtime_error("Failed to find the file of the pyhalvex module: error " +
                             std::to_string(GetLastError()));
  }
  std::wstring name(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(self, name.data(), static_cast<DWORD>(name.size()));
    if (length == 0) {
      throw std::runtime_error("Failed to find the file of the pyhalvex module: error " +
                               std::to_string(GetLastError()));
    }
    if (length < name.size()) {
      name.resize(length);
      break;
    }
    name.resize(name.size() * 2);  // cut off: try a longer buffer
  }
  return fs::path(name).parent_path();
#else
  Dl_info info{};
  if (dladdr(&kModuleAnchor, &info) == 0 || info.dli_fname == nullptr) {
    throw std::runtime_error("Failed to find the file of the pyhalvex module");
  }
  return fs::absolute(fs::path(info.dli_fname)).parent_path();
#endif
}

fs::path libraryPath() { return moduleDirectory() / "pyhalvex.libs" / HALVEX_EXPORT_LIBRARY_FILE; }

// Imports pyarrow and pyarrow.parquet, whose extension modules load libarrow and libparquet.
void importPyarrow() {
  const std::string needed = "export_tree needs pyarrow " PYBIND11_TOSTRING(HALVEX_ARROW_MAJOR) ".x";
  std::string version;
  try {
    version = py::str(py::module_::import("pyarrow").attr("__version__"));
    py::module_::import("pyarrow.parquet");
  } catch (py::error_already_set& e) {
    const std::string text = needed + ", which cannot be imported: " + py::str(e.value()).cast<std::string>();
    py::raise_from(e, PyExc_RuntimeError, text.c_str());
    throw py::error_already_set();
  }
  // The library is linked against this major's sonames: another major's libraries would not serve it.
  if (version.substr(0, version.find('.')) != PYBIND11_TOSTRING(HALVEX_ARROW_MAJOR)) {
    throw std::runtime_error(needed + "; pyarrow " + version + " is installed");
  }
}

const HalvexExportApi* openLibrary(const fs::path& path) {
  const std::string shown = path.u8string();
#if defined(_WIN32)
  // The library's own imports (arrow.dll, parquet.dll) are already loaded by pyarrow; its directory is searched
  // before the usual places for anything else.
  HMODULE handle = LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (handle == nullptr) {
    throw std::runtime_error("Failed to load the export library " + shown + ": error " +
                             std::to_string(GetLastError()));
  }
  auto entry = reinterpret_cast<HalvexExportEntry>(GetProcAddress(handle, HALVEX_EXPORT_ENTRY_NAME));
#else
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* reason = dlerror();
    throw std::runtime_error("Failed to load the export library " + shown + ": " + (reason ? reason : "unknown"));
  }
  auto entry = reinterpret_cast<HalvexExportEntry>(dlsym(handle, HALVEX_EXPORT_ENTRY_NAME));
#endif
  // The library stays loaded for the life of the process, also when it is refused here.
  const HalvexExportApi* api = entry ? entry(HALVEX_EXPORT_ABI_VERSION) : nullptr;
  if (api == nullptr) {
    throw std::runtime_error("The export library " + shown + " does not belong to this pyhalvex module");
  }
  return api;
}

// Opened once; a failed attempt is tried again by the next export.
const HalvexExportApi& exportLibrary() {
  static const HalvexExportApi* api = nullptr;
  if (api != nullptr) return *api;
  importPyarrow();
  const HalvexExportApi* opened = openLibrary(libraryPath());
  // The library's loggers and their flusher stop at interpreter exit, like the module's.
  py::module_::import("atexit").attr("register")(py::cpp_function([opened] { opened->shutdown_loggers(); }));
  api = opened;
  return *api;
}

void keepText(void* context, const char* text, std::size_t size) {
  try {
    static_cast<std::string*>(context)->assign(text, size);
  } catch (...) {
    // No memory for the text: the failure is raised without it.
  }
}

// Raises a failure reported by the library as the exception the export itself raised.
void raiseFailure(int32_t status, const std::string& text) {
  switch (status) {
    case kHalvexExportOk: return;
    case kHalvexExportMemoryError: throw std::bad_alloc();
    case kHalvexExportValueError: throw std::invalid_argument(text);
    case kHalvexExportIndexError: throw std::out_of_range(text);
    case kHalvexExportOverflowError: throw std::overflow_error(text);
    default: throw std::runtime_error(text);
  }
}

}  // namespace

void exportThroughLibrary(core::common::ByteSpan buffer, const std::string& output_path, xport::ExportFormat format) {
  const HalvexExportApi& api = exportLibrary();
  std::string text;
  const int32_t status = api.export_buffer(buffer.data(), buffer.size(), output_path.data(), output_path.size(),
                                           static_cast<int32_t>(format), &keepText, &text);
  raiseFailure(status, text);
}

}  // namespace halvex::python
