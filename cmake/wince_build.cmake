# The phone build (cmake/arm-wince.cmake): what it sets beyond the toolchain.
# Included from the top CMakeLists.txt when ORVA_PLATFORM is "wince".
add_compile_definitions(_WIN32_WCE=0x0502 UNDER_CE)
# GoogleTest is not built for the phone; its own run-time checks are in
# tests/wince (run under qemu-arm).
set(ORVA_BUILD_TESTS OFF CACHE BOOL "Build the unit tests" FORCE)

# orva_wince_program(<target>): links <target> as a phone program: no start
# files or C library of the toolchain, libgcc for what the processor lacks
# (division), the project's start-up and run-time ends, unused sections
# dropped.
#
# Of the toolchain's prebuilt libraries only what no C library replaces is
# linked, last on every link line: libgcc (division, the soft floating point),
# and libstdc++ and libm for the few members that cmake/check_wince_members
# .cmake allows (none of them handles wide text, which the prebuilt
# libraries do with a 4-byte wchar_t). The rest of the C library is
# coredll.dll's, imported.
set(CMAKE_CXX_STANDARD_LIBRARIES "-lstdc++ -lm -lgcc")
set(CMAKE_C_STANDARD_LIBRARIES "-lm -lgcc")

function(orva_wince_program target)
  target_link_libraries(${target} PRIVATE orva_program_runtime orva_wince_startup)
  set(map ${CMAKE_CURRENT_BINARY_DIR}/${target}.map)
  target_link_options(${target} PRIVATE -nostartfiles -nostdlib -Wl,--gc-sections -Wl,-e,WinMainCRTStartup
                      -Wl,--no-wchar-size-warning -Wl,--no-enum-size-warning -Wl,-Map=${map})
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -DMAP=${map} -P ${CMAKE_SOURCE_DIR}/cmake/check_wince_members.cmake
    VERBATIM)
endfunction()
