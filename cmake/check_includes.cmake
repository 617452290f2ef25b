# Run by the build (cmake -P) for one folder of the system: every include of
# this repository must name the file's own layer or one that
# cmake/layers.cmake lets it use, and a system header that a layer binds may
# be included only there. Reports each wrong include as
# "<file>:<line>: error: ..." and fails; writes STAMP when all are right.
#   -DSOURCE_DIR=<repository> -DFOLDER=<folder> -DSTAMP=<file to write>
cmake_minimum_required(VERSION 3.20)
include(${SOURCE_DIR}/cmake/layers.cmake)

# The layer a path of the repository belongs to: the longest layer of the
# table that holds it; empty when none does.
function(layer_of path result)
  set(found "")
  foreach(layer IN LISTS ORVA_LAYERS)
    string(LENGTH "${layer}" length)
    string(LENGTH "${found}" found_length)
    string(FIND "${path}" "${layer}/" at)
    if(at EQUAL 0 AND length GREATER found_length)
      set(found ${layer})
    endif()
  endforeach()
  set(${result} "${found}" PARENT_SCOPE)
endfunction()

# The group of bound system headers that names the header; empty for none.
function(bound_group_of header result)
  set(${result} "" PARENT_SCOPE)
  foreach(group IN LISTS ORVA_BOUND_HEADERS)
    if(header MATCHES "${ORVA_BOUND_${group}_PATTERN}")
      set(${result} ${group} PARENT_SCOPE)
      return()
    endif()
  endforeach()
endfunction()

layer_of("${FOLDER}/" folder_layer)
if(NOT folder_layer STREQUAL FOLDER)
  message(FATAL_ERROR "cmake/layers.cmake names no layer ${FOLDER}")
endif()

# The repository's own top-level folders: an include that starts with one of
# them is an include of this repository.
file(GLOB entries RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/*)
set(repository_folders "")
foreach(entry ${entries})
  if(IS_DIRECTORY ${SOURCE_DIR}/${entry} AND NOT entry MATCHES "^\\.")
    list(APPEND repository_folders ${entry})
  endif()
endforeach()

file(GLOB_RECURSE files ${SOURCE_DIR}/${FOLDER}/*.h ${SOURCE_DIR}/${FOLDER}/*.cpp)
list(SORT files)
set(faults 0)
foreach(file ${files})
  file(RELATIVE_PATH shown ${SOURCE_DIR} ${file})
  layer_of("${shown}" own)
  set(allowed ${own} ${ORVA_LAYER_USES_${own}})
  string(REPLACE ";" ", " uses "${ORVA_LAYER_USES_${own}}")
  # One list item per line: the characters that CMake lists treat specially
  # are taken out first (no include path holds them).
  file(READ ${file} text)
  string(REGEX REPLACE "[][;\\]" "_" text "${text}")
  string(REPLACE "\n" ";" lines "${text}")
  set(number 0)
  foreach(line IN LISTS lines)
    math(EXPR number "${number} + 1")
    if(NOT line MATCHES "^[ \t]*#[ \t]*include[ \t]*([<\"])([^>\"]*)[>\"]")
      continue()
    endif()
    set(system ${CMAKE_MATCH_1})
    set(included ${CMAKE_MATCH_2})
    string(REGEX MATCH "^[^/]*" first ${included})
    if(included MATCHES "(^|/)\\.\\.(/|$)")
      message("${shown}:${number}: error: include \"${included}\" climbs out of its folder; "
              "name the folder from the repository's root")
      math(EXPR faults "${faults} + 1")
      continue()
    endif()
    if(system STREQUAL "<")
      bound_group_of("${included}" group)
      if(group AND NOT own IN_LIST ORVA_BOUND_${group}_LAYERS)
        string(REPLACE ";" ", " binders "${ORVA_BOUND_${group}_LAYERS}")
        message("${shown}:${number}: error: ${own}/ includes the system header <${included}>; "
                "only ${binders} bind it (cmake/layers.cmake)")
        math(EXPR faults "${faults} + 1")
      endif()
      continue()
    endif()
    if(NOT first IN_LIST repository_folders)
      continue()
    endif()
    layer_of("${included}" target)
    if(NOT target IN_LIST allowed)
      message("${shown}:${number}: error: ${own}/ includes \"${included}\"; "
              "${own}/ may use only: ${uses} (cmake/layers.cmake)")
      math(EXPR faults "${faults} + 1")
    endif()
  endforeach()
endforeach()
if(faults GREATER 0)
  message(FATAL_ERROR "${faults} wrong include(s) in ${FOLDER}/")
endif()
file(WRITE ${STAMP} "")
