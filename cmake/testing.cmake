# GoogleTest for both builds: the host uses Debian's packaged library, the
# Windows build compiles Debian's googletest sources with MinGW.
if(ORVA_PLATFORM STREQUAL "win32")
  set(gtest_force_shared_crt OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  set(ORVA_GTEST_LIBS gtest gtest_main)
else()
  find_package(GTest REQUIRED)
  set(ORVA_GTEST_LIBS GTest::gtest GTest::gtest_main)
endif()
include(GoogleTest)

# Windows build: test programs run under Wine through tests/harness/wine-exec,
# in one prefix for the whole build folder, one at a time (they share its
# registry, drive C: and desktop). The fixture ends that Wine session
# (wineserver, its own Xvfb) when the tests are done.
set(ORVA_TEST_PROPERTIES ENVIRONMENT "ORVA_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
if(ORVA_PLATFORM STREQUAL "win32")
  set(CMAKE_CROSSCOMPILING_EMULATOR
      ${CMAKE_SOURCE_DIR}/tests/harness/wine-exec --prefix ${CMAKE_BINARY_DIR}/wineprefix)
  add_test(NAME wine_session_end COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} --shutdown)
  set_tests_properties(wine_session_end PROPERTIES FIXTURES_CLEANUP wine_session)
  list(APPEND ORVA_TEST_PROPERTIES FIXTURES_REQUIRED wine_session RESOURCE_LOCK wine_session)
endif()

# orva_add_unit_test(NAME SOURCES... LIBS libs...)
function(orva_add_unit_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} ${ORVA_GTEST_LIBS})
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
                       PROPERTIES ${ORVA_TEST_PROPERTIES})
endfunction()
