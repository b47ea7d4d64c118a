# A second build of the module for another interpreter (HALVEX_EXTRA_PYTHON, the path of its executable), e.g. to
# test the oldest Python the package claims without compiling the project twice: only python/*.cpp are compiled
# again, against that interpreter's headers, and linked with the component objects the module uses.
#
# Target pyhalvex-extra (not part of `all`) writes build/python<X.Y>/pyhalvex<suffix>, beside a link `pyhalvex.libs`
# to the export library of this build (opened after that interpreter's pyarrow is imported) and a link `pyarrow` to
# that interpreter's pyarrow package, the library's fallback, as in an installed tree.

set(HALVEX_EXTRA_PYTHON "" CACHE FILEPATH "Another Python interpreter to build the module pyhalvex-extra for")
if(NOT HALVEX_EXTRA_PYTHON OR NOT HALVEX_BUILD_MODULE)
  return()
endif()

execute_process(
  COMMAND "${HALVEX_EXTRA_PYTHON}" -c
    "import sys, sysconfig, os, pyarrow; print('%d.%d' % sys.version_info[:2]); print(sysconfig.get_paths()['include']); print(sysconfig.get_config_var('EXT_SUFFIX')); print(os.path.dirname(pyarrow.__file__))"
  OUTPUT_VARIABLE _halvex_extra OUTPUT_STRIP_TRAILING_WHITESPACE
  ERROR_VARIABLE _halvex_extra_err
  RESULT_VARIABLE _halvex_rc)
if(NOT _halvex_rc EQUAL 0)
  # A cached interpreter that has gone away must not break the main build.
  message(WARNING "HALVEX_EXTRA_PYTHON=${HALVEX_EXTRA_PYTHON} cannot be used, pyhalvex-extra skipped:\n"
                  "${_halvex_extra_err}")
  return()
endif()
string(REPLACE "\n" ";" _halvex_extra "${_halvex_extra}")
list(GET _halvex_extra 0 _halvex_extra_version)
list(GET _halvex_extra 1 _halvex_extra_include)
list(GET _halvex_extra 2 _halvex_extra_suffix)
list(GET _halvex_extra 3 _halvex_extra_pyarrow)
set(_halvex_extra_dir "${CMAKE_BINARY_DIR}/python${_halvex_extra_version}")

add_library(pyhalvex-extra MODULE EXCLUDE_FROM_ALL ${HALVEX_PYTHON_SOURCES})
target_include_directories(pyhalvex-extra PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}/python"
                                                    "${CMAKE_CURRENT_SOURCE_DIR}/halvex-export/src")
target_include_directories(pyhalvex-extra SYSTEM PRIVATE "${_halvex_extra_include}")
target_link_libraries(pyhalvex-extra PRIVATE pybind11::headers pybind11::python_link_helper)
if(WIN32)
  target_link_libraries(pyhalvex-extra PRIVATE pybind11::windows_extras)
endif()
halvex_link_components(pyhalvex-extra EXCLUDE halvex-export)
target_link_libraries(pyhalvex-extra PRIVATE ${CMAKE_DL_LIBS})
target_compile_definitions(pyhalvex-extra PRIVATE
  HALVEX_ARROW_MAJOR=${HALVEX_ARROW_MAJOR}
  HALVEX_EXPORT_LIBRARY_FILE="$<TARGET_FILE_NAME:halvex-export-library>")
add_dependencies(pyhalvex-extra halvex-export-library)
set_target_properties(pyhalvex-extra PROPERTIES
  OUTPUT_NAME pyhalvex PREFIX "" SUFFIX "${_halvex_extra_suffix}"
  LIBRARY_OUTPUT_DIRECTORY "${_halvex_extra_dir}")
# The bindings hold no row loops (those are in the component objects); -O1 keeps this extra compile short.
if(NOT MSVC)
  target_compile_options(pyhalvex-extra PRIVATE -O1)
endif()
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
  target_link_options(pyhalvex-extra PRIVATE "LINKER:--version-script=${CMAKE_CURRENT_BINARY_DIR}/pyhalvex.map")
endif()
file(MAKE_DIRECTORY "${_halvex_extra_dir}")
file(CREATE_LINK "${_halvex_extra_pyarrow}" "${_halvex_extra_dir}/pyarrow" SYMBOLIC COPY_ON_ERROR)
file(CREATE_LINK "${CMAKE_BINARY_DIR}/pyhalvex.libs" "${_halvex_extra_dir}/pyhalvex.libs" SYMBOLIC COPY_ON_ERROR)
message(STATUS "pyhalvex-extra: Python ${_halvex_extra_version} (${HALVEX_EXTRA_PYTHON}) -> ${_halvex_extra_dir}")
