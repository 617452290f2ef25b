# The phone build (cmake/arm-wince.cmake): what it sets beyond the toolchain.
# Included from the top CMakeLists.txt when ORVA_PLATFORM is "wince".
add_compile_definitions(_WIN32_WCE=0x0502 UNDER_CE)
# GoogleTest is not built for the phone; the phone's own run-time pieces are
# tested in tests/wince (under qemu-arm), the rest of the code by the other
# builds.
set(ORVA_BUILD_TESTS OFF CACHE BOOL "Build the unit tests" FORCE)
enable_testing()

# orva_wince_program(<target> [RESOURCES <file.rc>]): links <target> as a
# phone program, <target>.elf, and writes the phone's <target>.exe from it
# (target <target>_image, cmake/wince_image.cmake): no start files or C
# library of the toolchain, the project's start-up and run-time ends, unused
# sections dropped, then the check of the prebuilt members it took.
#
# Of the toolchain's prebuilt libraries only what no C library replaces is
# linked, last on every link line: libgcc (division, the soft floating point),
# and libstdc++ and libm for the few members that cmake/check_wince_members
# .cmake allows (none of them handles wide text, which the prebuilt
# libraries do with a 4-byte wchar_t). The rest of the C library is
# coredll.dll's, imported.
include(${CMAKE_CURRENT_LIST_DIR}/wince_image.cmake)
set(CMAKE_CXX_STANDARD_LIBRARIES "-lstdc++ -lm -lgcc")
set(CMAKE_C_STANDARD_LIBRARIES "-lm -lgcc")

function(orva_wince_program target)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "RESOURCES" "")
  target_link_libraries(${target} PRIVATE orva_program_runtime orva_wince_startup)
  set(map ${CMAKE_CURRENT_BINARY_DIR}/${target}.map)
  # The size warnings name every prebuilt member; the check below names those
  # that matter.
  target_link_options(${target} PRIVATE -Wl,--no-wchar-size-warning -Wl,--no-enum-size-warning
                      -Wl,-Map=${map})
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -DMAP=${map} -P ${CMAKE_SOURCE_DIR}/cmake/check_wince_members.cmake
    VERBATIM)
  set(resources)
  if(ARG_RESOURCES)
    set(resources RESOURCES ${ARG_RESOURCES})
  endif()
  orva_wince_executable(${target}_image ${target} OUTPUT_NAME ${target} ${resources})
endfunction()
