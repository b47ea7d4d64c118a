# Third-party dependencies.
#
# spdlog and fmt come from their headers (no libspdlog.so / libfmt.so at run time),
# Boost UUID is header-only, Arrow and Parquet come from the pyarrow wheel.

# --- Python (interpreter for pyarrow/pybind11 discovery, headers for the module)
set(_halvex_python_components Interpreter)
if(HALVEX_BUILD_MODULE)
  list(APPEND _halvex_python_components Development.Module)
endif()
find_package(Python 3.8 REQUIRED COMPONENTS ${_halvex_python_components})

# --- pybind11 3 from pip
if(HALVEX_BUILD_MODULE)
  if(NOT pybind11_DIR)
    execute_process(
      COMMAND "${Python_EXECUTABLE}" -m pybind11 --cmakedir
      OUTPUT_VARIABLE _halvex_pybind11_dir OUTPUT_STRIP_TRAILING_WHITESPACE
      RESULT_VARIABLE _halvex_rc ERROR_QUIET)
    if(_halvex_rc EQUAL 0)
      list(APPEND CMAKE_PREFIX_PATH "${_halvex_pybind11_dir}")
    endif()
  endif()
  find_package(pybind11 3 CONFIG REQUIRED)
  message(STATUS "pybind11 ${pybind11_VERSION}: ${pybind11_DIR}")
endif()

# --- Arrow + Parquet 20 from the pyarrow wheel (also fixes the C++ ABI for all code)
include(PyArrow)

set(THREADS_PREFER_PTHREAD_FLAG ON)
find_package(Threads REQUIRED)

# --- spdlog + fmt (halvex::spdlog, halvex::fmt, halvex-spdlog)
include(Spdlog)

# --- Boost UUID, header-only
find_path(HALVEX_BOOST_INCLUDE_DIR boost/uuid/uuid.hpp REQUIRED)
add_library(halvex::boost INTERFACE IMPORTED)
target_include_directories(halvex::boost SYSTEM INTERFACE "${HALVEX_BOOST_INCLUDE_DIR}")

