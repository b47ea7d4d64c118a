# Each fuzz/fuzz_*.cpp becomes its own libFuzzer executable in <build>/fuzz/, linked with every component.
# `cmake --build <build> --target halvex-fuzz` builds all of them.

file(GLOB HALVEX_FUZZ_SOURCES CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/fuzz/fuzz_*.cpp")
add_custom_target(halvex-fuzz)
foreach(source IN LISTS HALVEX_FUZZ_SOURCES)
  get_filename_component(name "${source}" NAME_WE)
  add_executable(${name} "${source}")
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  # The shared buffer maker, and the framework-free trie and listing helpers of the tests.
  target_include_directories(${name} PRIVATE "${PROJECT_SOURCE_DIR}/fuzz" "${PROJECT_SOURCE_DIR}/tests/cpp")
  halvex_link_components(${name})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${PROJECT_BINARY_DIR}/fuzz"
                                           BUILD_RPATH "${HALVEX_PYARROW_LIBDIR}")
  add_dependencies(halvex-fuzz ${name})
endforeach()
if(NOT HALVEX_FUZZ_SOURCES)
  message(STATUS "fuzz/ has no fuzz_*.cpp yet, no fuzz targets")
endif()
