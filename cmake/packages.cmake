# Libraries found through pkg-config, linked from their static archives where the system ships
# them: a run of the render tool then maps no shared object it does not need, and the dynamic
# loader resolves no symbols of libraries the run never calls. Where any archive of a package is
# missing, the package is linked shared as a whole.
option(SURFACES_STATIC_PACKAGES "Link pkg-config packages from their static archives when present" ON)

# Libraries of the C runtime itself stay shared, whatever the package lists.
set(SURFACES_SHARED_RUNTIME c m dl rt pthread)

# Defines the imported target Package::<prefix> for the pkg-config module(s).
function(surfaces_package prefix)
  pkg_check_modules(${prefix} REQUIRED IMPORTED_TARGET ${ARGN})
  add_library(Package::${prefix} INTERFACE IMPORTED GLOBAL)
  if(NOT SURFACES_STATIC_PACKAGES)
    target_link_libraries(Package::${prefix} INTERFACE PkgConfig::${prefix})
    return()
  endif()
  # An archive pulls in only what is missing when it comes up, so each library must come after
  # every one that needs it: of a library listed twice, the later place is kept.
  set(names ${${prefix}_STATIC_LIBRARIES})
  list(REVERSE names)
  list(REMOVE_DUPLICATES names)
  list(REVERSE names)
  set(archives)
  set(runtime)
  foreach(name IN LISTS names)
    if(name IN_LIST SURFACES_SHARED_RUNTIME)
      list(APPEND runtime ${name})
      continue()
    endif()
    find_library(SURFACES_ARCHIVE_${name} NAMES lib${name}.a HINTS ${${prefix}_STATIC_LIBRARY_DIRS}
      NO_CACHE)
    if(NOT SURFACES_ARCHIVE_${name})
      message(STATUS "${prefix}: no lib${name}.a, linked shared")
      target_link_libraries(Package::${prefix} INTERFACE PkgConfig::${prefix})
      return()
    endif()
    list(APPEND archives ${SURFACES_ARCHIVE_${name}})
  endforeach()
  target_include_directories(Package::${prefix} INTERFACE ${${prefix}_STATIC_INCLUDE_DIRS})
  target_compile_options(Package::${prefix} INTERFACE ${${prefix}_STATIC_CFLAGS_OTHER})
  target_link_options(Package::${prefix} INTERFACE ${${prefix}_STATIC_LDFLAGS_OTHER})
  target_link_libraries(Package::${prefix} INTERFACE ${archives} ${runtime})
endfunction()

# Sets <prefix>_SONAME to the soname of the shared library that pkg-config names for the module,
# and <prefix>_INCLUDE_DIRS and <prefix>_CFLAGS_OTHER, for a library loaded at run time by name
# rather than linked.
function(surfaces_loaded_package prefix module)
  pkg_check_modules(${prefix} REQUIRED ${module})
  list(GET ${prefix}_LINK_LIBRARIES 0 file)
  execute_process(COMMAND ${CMAKE_OBJDUMP} -p ${file} OUTPUT_VARIABLE dump RESULT_VARIABLE dumped)
  if(NOT dumped EQUAL 0 OR NOT dump MATCHES "SONAME +([^ \n]+)")
    message(FATAL_ERROR "${module}: no soname in ${file}")
  endif()
  set(${prefix}_SONAME ${CMAKE_MATCH_1} PARENT_SCOPE)
  set(${prefix}_INCLUDE_DIRS ${${prefix}_INCLUDE_DIRS} PARENT_SCOPE)
  set(${prefix}_CFLAGS_OTHER ${${prefix}_CFLAGS_OTHER} PARENT_SCOPE)
endfunction()
