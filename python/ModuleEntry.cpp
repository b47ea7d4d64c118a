// Entry of the extension module: version test and multi-phase initialisation.

#include <exception>

#include <pybind11/pybind11.h>

#include "Registrars.h"
#include "VersionCheck.h"
#include "common/Logger.h"

namespace py = pybind11;

namespace {

// Major and minor version of the interpreter this build is compiled for, e.g. "3.11".
constexpr const char* kBuildVersion = PYBIND11_TOSTRING(PY_MAJOR_VERSION) "." PYBIND11_TOSTRING(PY_MINOR_VERSION);

// Execution slot: fills the module object created by the interpreter.
int module_exec(PyObject* module) {
  try {
    auto m = py::reinterpret_borrow<py::module_>(module);
    halvex::python::register_module(m);
    // Loggers and their flusher stop while the interpreter still runs, before static objects go.
    py::module_::import("atexit").attr("register")(py::cpp_function([] { halvex::core::common::shutdownLoggers(); }));
    return 0;
  } catch (py::error_already_set& e) {
    py::raise_from(e, PyExc_ImportError, "initialization failed");
  } catch (const std::exception& e) {
    py::set_error(PyExc_ImportError, e.what());
  } catch (...) {
    py::set_error(PyExc_ImportError, "initialization failed");
  }
  return -1;
}

// The binding layer's standard entry step: count the interpreter, then create or find its internals.
void ensureBindingInternals() {
#if PYBIND11_VERSION_MAJOR > 3 || (PYBIND11_VERSION_MAJOR == 3 && PYBIND11_VERSION_MINOR >= 1)
  py::detail::ensure_internals();
#else
  PYBIND11_ENSURE_INTERNALS_READY
#endif
}

PyModuleDef_Slot* moduleSlots() {
  static PyModuleDef_Slot slots[] = {
      {Py_mod_exec, reinterpret_cast<void*>(&module_exec)},
#if PY_VERSION_HEX >= 0x030C0000
      // Bound types and static state are shared by the whole process.
      {Py_mod_multiple_interpreters, Py_MOD_MULTIPLE_INTERPRETERS_NOT_SUPPORTED},
#endif
      {0, nullptr},
  };
  return slots;
}

}  // namespace

extern "C" PYBIND11_EXPORT PyObject* PyInit_pyhalvex();

extern "C" PYBIND11_EXPORT PyObject* PyInit_pyhalvex() {
  const char* runtime = Py_GetVersion();
  if (!halvex::python::versionMatches(kBuildVersion, runtime)) {
    PyErr_Format(PyExc_ImportError,
                 "Python version mismatch: module was compiled for Python %s, "
                 "but the interpreter version is incompatible: %s.",
                 kBuildVersion, runtime);
    return nullptr;
  }
  try {
    ensureBindingInternals();
  } catch (py::error_already_set& e) {
    py::raise_from(e, PyExc_ImportError, "initialization failed");
    return nullptr;
  } catch (const std::exception& e) {
    py::set_error(PyExc_ImportError, e.what());
    return nullptr;
  } catch (...) {
    py::set_error(PyExc_ImportError, "initialization failed");
    return nullptr;
  }
  static PyModuleDef definition{
      PyModuleDef_HEAD_INIT,
      "pyhalvex",     // m_name
      nullptr,        // m_doc
      0,              // m_size
      nullptr,        // m_methods
      moduleSlots(),  // m_slots
      nullptr,        // m_traverse
      nullptr,        // m_clear
      nullptr,        // m_free
  };
  return PyModuleDef_Init(&definition);
}
