# The layer check itself (cmake/check_includes.cmake with the table of
# cmake/layers.cmake), run on the small tree of tests/fixtures/layer_check:
# each wrong include of each kind fails its folder's check with its
# "<file>:<line>: error:", and a folder of right includes passes.
#   cmake -DSOURCE_DIR=<repository> -DWORK=<scratch folder> -P layer_check_test.cmake
cmake_minimum_required(VERSION 3.20)
file(REMOVE_RECURSE ${WORK})
file(COPY ${SOURCE_DIR}/tests/fixtures/layer_check/ DESTINATION ${WORK})
file(COPY ${SOURCE_DIR}/cmake/layers.cmake ${SOURCE_DIR}/cmake/check_includes.cmake DESTINATION ${WORK}/cmake)

set(failures 0)
# check(<folder> <expected error lines...>): the errors the check of folder
# reports, in order; none expected means the check must pass.
function(check folder)
  execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${WORK} -DFOLDER=${folder} -DSTAMP=${WORK}/stamp
                          -P ${WORK}/cmake/check_includes.cmake
                  RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
  string(REPLACE ";" "," text "${out}${err}")  # a CMake list item a line
  string(REGEX MATCHALL "[^\n]*: error: [^\n]*" reported "${text}")
  set(problem "")
  if(ARGN AND code EQUAL 0)
    set(problem "passed, but wrong includes were expected to fail it")
  elseif(NOT ARGN AND NOT code EQUAL 0)
    set(problem "failed (${code}), but every include is right")
  endif()
  list(LENGTH ARGN expected_count)
  list(LENGTH reported reported_count)
  if(NOT problem AND NOT expected_count EQUAL reported_count)
    set(problem "reported ${reported_count} errors, ${expected_count} expected")
  endif()
  if(NOT problem)
    foreach(expected reported_line IN ZIP_LISTS ARGN reported)
      string(FIND "${reported_line}" "${expected}" at)
      if(NOT at EQUAL 0)
        set(problem "reported \"${reported_line}\", expected a line starting \"${expected}\"")
        break()
      endif()
    endforeach()
  endif()
  if(problem)
    message("FAIL ${folder}/: ${problem}\n${text}")
    math(EXPR failures "${failures} + 1")
    set(failures ${failures} PARENT_SCOPE)
  else()
    message("ok   ${folder}/")
  endif()
endfunction()

# Upward.
check(homescreen
      "homescreen/upward.cpp:4: error: homescreen/ includes \"tapdispatch/tap_resolution.h\"")
# Sideways: from the common code to a binding, and from the Windows binding
# to the declarations of the other two; the host binding itself right.
check(platform
      "platform/common/sideways.cpp:4: error: platform/common/ includes \"platform/sim/sim_platform.h\""
      "platform/win32/own_declarations.cpp:4: error: platform/win32/ includes \"platform/winapi/winapi_types.h\"")
# Sideways between the XML bindings, and a system header out of place.
check(layoutcache
      "layoutcache/windows_header.cpp:4: error: layoutcache/ includes the system header <windows.h>"
      "layoutcache/xml_binding/libxml2/binding.cpp:3: error: layoutcache/xml_binding/libxml2/ includes \"layoutcache/xml_binding/msxml/binding.h\"")
check(settings
      "settings/system_header.cpp:5: error: settings/ includes the system header <libxml/parser.h>")
# Right.
check(tapdispatch)

if(failures GREATER 0)
  message(FATAL_ERROR "${failures} layer check case(s) failed")
endif()
