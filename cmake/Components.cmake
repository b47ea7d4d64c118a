# One library per component directory, sources globbed from its src/ tree.
#
# A component with sources is an OBJECT library: its object files go straight
# into every executable and the module, so the load-time registrations in
# halvex-core and halvex-core-internal are never dropped by the linker.
# A component without sources yet is an INTERFACE library carrying its include
# directory and dependencies.

set_property(GLOBAL PROPERTY HALVEX_COMPONENTS "")

# INCLUDE_ROOT: the directory its headers are included from (default: DIR itself); the project root for a
# component whose folders would otherwise stand beside another component's of the same name.
function(halvex_add_component name)
  cmake_parse_arguments(ARG "" "DIR;INCLUDE_ROOT" "DEPS" ${ARGN})
  set(dir "${PROJECT_SOURCE_DIR}/${ARG_DIR}")
  if(ARG_INCLUDE_ROOT)
    set(include_root "${ARG_INCLUDE_ROOT}")
  else()
    set(include_root "${dir}")
  endif()
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${dir}/*.cpp")
  if(sources)
    add_library(${name} OBJECT ${sources})
    target_include_directories(${name} PUBLIC "${include_root}")
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
    if(MSVC)
      target_compile_options(${name} PRIVATE /W4)
    else()
      target_compile_options(${name} PRIVATE -Wall -Wextra)
    endif()
    list(LENGTH sources count)
    message(STATUS "${name}: ${count} source file(s)")
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE "${include_root}")
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
    message(STATUS "${name}: no sources yet (interface only)")
  endif()
  set_property(GLOBAL APPEND PROPERTY HALVEX_COMPONENTS ${name})
endfunction()

# Links the object files of the given components (all of them by default, less
# those named after EXCLUDE) and of spdlog's implementation.
# Object libraries are linked directly, never through another target, because
# object files do not travel transitively.  The order of the load-time
# registrations does not depend on this order (one initialiser in
# halvex-core-internal runs them all).
function(halvex_link_components target)
  cmake_parse_arguments(ARG "" "" "EXCLUDE" ${ARGN})
  if(ARG_UNPARSED_ARGUMENTS)
    set(components ${ARG_UNPARSED_ARGUMENTS})
  else()
    get_property(components GLOBAL PROPERTY HALVEX_COMPONENTS)
    list(REMOVE_ITEM components halvex-core-internal)
    list(PREPEND components halvex-core-internal)
  endif()
  if(ARG_EXCLUDE)
    list(REMOVE_ITEM components ${ARG_EXCLUDE})
  endif()
  target_link_libraries(${target} PRIVATE ${components} halvex-spdlog)
endfunction()

# A static archive of a component's object files, <name>-archive, with the
# component's usage requirements. A shared library linked against it takes
# only the objects it uses, so it runs no load-time registration it does not
# need.
function(halvex_component_archive name)
  add_library(${name}-archive STATIC)
  target_link_libraries(${name}-archive PUBLIC ${name})
endfunction()
