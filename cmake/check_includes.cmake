# Run by the build (cmake -P) for one folder of the system: every include of
# a folder of this repository must name the folder itself or one that
# cmake/layers.cmake lets it use. Reports each wrong include as
# "<file>:<line>: error: ..." and fails; writes STAMP when all are right.
#   -DSOURCE_DIR=<repository> -DFOLDER=<folder> -DSTAMP=<file to write>
cmake_minimum_required(VERSION 3.20)
include(${SOURCE_DIR}/cmake/layers.cmake)
if(NOT DEFINED ORVA_LAYER_USES_${FOLDER})
  message(FATAL_ERROR "cmake/layers.cmake names no folder ${FOLDER}")
endif()
set(allowed ${FOLDER} ${ORVA_LAYER_USES_${FOLDER}})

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
set(faults 0)
foreach(file ${files})
  # One list item per line: the characters that CMake lists treat specially
  # are taken out first (no include path holds them).
  file(READ ${file} text)
  string(REGEX REPLACE "[][;\\]" "_" text "${text}")
  string(REPLACE "\n" ";" lines "${text}")
  set(number 0)
  foreach(line IN LISTS lines)
    math(EXPR number "${number} + 1")
    if(NOT line MATCHES "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]*)[>\"]")
      continue()
    endif()
    set(included ${CMAKE_MATCH_1})
    string(REGEX MATCH "^[^/]*" first ${included})
    file(RELATIVE_PATH shown ${SOURCE_DIR} ${file})
    if(included MATCHES "(^|/)\\.\\.(/|$)")
      message("${shown}:${number}: error: include \"${included}\" climbs out of its folder; "
              "name the folder from the repository's root")
      math(EXPR faults "${faults} + 1")
    elseif(first IN_LIST repository_folders AND NOT first IN_LIST allowed)
      string(REPLACE ";" ", " uses "${ORVA_LAYER_USES_${FOLDER}}")
      message("${shown}:${number}: error: ${FOLDER}/ includes \"${included}\"; "
              "${FOLDER}/ may use only: ${uses} (cmake/layers.cmake)")
      math(EXPR faults "${faults} + 1")
    endif()
  endforeach()
endforeach()
if(faults GREATER 0)
  message(FATAL_ERROR "${faults} wrong include(s) in ${FOLDER}/")
endif()
file(WRITE ${STAMP} "")
