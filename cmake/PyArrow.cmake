# Arrow and Parquet C++ from the installed pyarrow wheel.
#
# Sets halvex::arrow and halvex::parquet (imported shared libraries),
# HALVEX_PYARROW_LIBDIR (the wheel's library directory used for this build).
# The C++ ABI of the code is matched to the wheel's.

set(HALVEX_ARROW_MAJOR 20)

execute_process(
  COMMAND "${Python_EXECUTABLE}" -c
    "import pyarrow as pa; print(pa.__version__); print(pa.get_include()); print(pa.get_library_dirs()[0]); print(pa.cpp_build_info.so_version)"
  OUTPUT_VARIABLE _halvex_pa OUTPUT_STRIP_TRAILING_WHITESPACE
  ERROR_VARIABLE _halvex_pa_err
  RESULT_VARIABLE _halvex_rc)
if(NOT _halvex_rc EQUAL 0)
  message(FATAL_ERROR "pyarrow==${HALVEX_ARROW_MAJOR}.0.* is needed for Arrow/Parquet C++ "
                      "(pip install 'pyarrow==${HALVEX_ARROW_MAJOR}.0.*'):\n${_halvex_pa_err}")
endif()
string(REPLACE "\n" ";" _halvex_pa "${_halvex_pa}")
list(GET _halvex_pa 0 HALVEX_PYARROW_VERSION)
list(GET _halvex_pa 1 HALVEX_ARROW_INCLUDE_DIR)
list(GET _halvex_pa 2 HALVEX_PYARROW_LIBDIR)
list(GET _halvex_pa 3 _halvex_so_version)
if(NOT HALVEX_PYARROW_VERSION MATCHES "^${HALVEX_ARROW_MAJOR}\\.")
  message(FATAL_ERROR "pyarrow ${HALVEX_PYARROW_VERSION} found, ${HALVEX_ARROW_MAJOR}.0.* needed")
endif()

# The wheel ships only versioned names (libarrow.so.2000); make the plain ones.
if(NOT EXISTS "${HALVEX_PYARROW_LIBDIR}/libarrow.so" OR NOT EXISTS "${HALVEX_PYARROW_LIBDIR}/libparquet.so")
  execute_process(COMMAND "${Python_EXECUTABLE}" -c "import pyarrow; pyarrow.create_library_symlinks()"
                  OUTPUT_QUIET ERROR_QUIET)
endif()

function(_halvex_import_arrow_lib target name)
  set(path "${HALVEX_PYARROW_LIBDIR}/lib${name}.so")
  if(NOT EXISTS "${path}")
    # No write access for the symlinks: link the versioned file itself.
    set(path "${HALVEX_PYARROW_LIBDIR}/lib${name}.so.${_halvex_so_version}")
  endif()
  if(NOT EXISTS "${path}")
    message(FATAL_ERROR "lib${name} not found in ${HALVEX_PYARROW_LIBDIR}")
  endif()
  add_library(${target} SHARED IMPORTED GLOBAL)
  set_target_properties(${target} PROPERTIES
    IMPORTED_LOCATION "${path}"
    INTERFACE_INCLUDE_DIRECTORIES "${HALVEX_ARROW_INCLUDE_DIR}")
endfunction()
_halvex_import_arrow_lib(halvex::arrow arrow)
_halvex_import_arrow_lib(halvex::parquet parquet)
set_property(TARGET halvex::parquet APPEND PROPERTY INTERFACE_LINK_LIBRARIES halvex::arrow)

# C++ ABI of the wheel: std::string in its exported symbols is
# std::__cxx11::basic_string under the new ABI and std::basic_string under the old.
if(NOT DEFINED HALVEX_GLIBCXX_USE_CXX11_ABI)
  get_target_property(_halvex_arrow_path halvex::arrow IMPORTED_LOCATION)
  find_program(HALVEX_NM NAMES nm ${CMAKE_NM})
  if(NOT HALVEX_NM)
    message(FATAL_ERROR "nm is needed to read the C++ ABI of ${_halvex_arrow_path}")
  endif()
  execute_process(COMMAND "${HALVEX_NM}" -D --defined-only "${_halvex_arrow_path}"
                  COMMAND grep -c "St7__cxx1112basic_string"
                  OUTPUT_VARIABLE _halvex_new_abi OUTPUT_STRIP_TRAILING_WHITESPACE)
  execute_process(COMMAND "${HALVEX_NM}" -D --defined-only "${_halvex_arrow_path}"
                  COMMAND grep -c "Ss"
                  OUTPUT_VARIABLE _halvex_old_abi OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(_halvex_new_abi GREATER 0)
    set(_halvex_abi 1)
  elseif(_halvex_old_abi GREATER 0)
    set(_halvex_abi 0)
  else()
    message(FATAL_ERROR "Could not read the C++ ABI of ${_halvex_arrow_path}")
  endif()
  set(HALVEX_GLIBCXX_USE_CXX11_ABI ${_halvex_abi} CACHE STRING
      "_GLIBCXX_USE_CXX11_ABI of the pyarrow wheel (read from libarrow's symbols)")
  message(STATUS "pyarrow C++ ABI: ${_halvex_new_abi} std::__cxx11::basic_string symbols, "
                 "${_halvex_old_abi} old-ABI std::string symbols -> _GLIBCXX_USE_CXX11_ABI=${_halvex_abi}")
endif()
add_compile_definitions(_GLIBCXX_USE_CXX11_ABI=${HALVEX_GLIBCXX_USE_CXX11_ABI})

message(STATUS "Arrow/Parquet ${HALVEX_PYARROW_VERSION} from ${HALVEX_PYARROW_LIBDIR}")
