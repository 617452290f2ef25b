# The system's folders and what each may use. A folder's code includes, and
# its library links, only the folders named for it here (and itself); every
# other include of a folder of this repository fails the build. The order is
# platform <- settings <- layoutcache <- homescreen <- tapdispatch; the
# refresh tool stands beside Orvalink on the platform alone.
set(ORVA_LAYER_USES_platform "")
set(ORVA_LAYER_USES_settings platform)
set(ORVA_LAYER_USES_layoutcache settings platform)
set(ORVA_LAYER_USES_homescreen layoutcache settings platform)
set(ORVA_LAYER_USES_tapdispatch homescreen layoutcache settings platform)
set(ORVA_LAYER_USES_refreshtool platform)

# orva_check_layer(<target> <folder>): checks the includes of every source
# and header of <folder> (its subfolders too) before <target> is built, and
# again whenever one of them changes. Call it from the folder's own
# CMakeLists.txt.
function(orva_check_layer target folder)
  file(GLOB_RECURSE files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.h ${CMAKE_SOURCE_DIR}/${folder}/*.cpp)
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${folder}_includes.checked)
  add_custom_command(
    OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR} -DFOLDER=${folder} -DSTAMP=${stamp}
            -P ${CMAKE_SOURCE_DIR}/cmake/check_includes.cmake
    DEPENDS ${files} ${CMAKE_SOURCE_DIR}/cmake/layers.cmake ${CMAKE_SOURCE_DIR}/cmake/check_includes.cmake
    COMMENT "Checking the includes of ${folder}/"
    VERBATIM)
  target_sources(${target} PRIVATE ${stamp})
endfunction()
