# The system's layers and what each may use. A layer is a folder; a subfolder
# the table names is a layer of its own, any other belongs to its parent. A
# layer's code includes, and its library links, only the layers named for it
# here (and itself); every other include of this repository fails the build.
#
#   platform/common <- platform/sim, platform/win32 (the two bindings; one is
#   built) <- settings <- layoutcache (its XML binding beside it) <-
#   homescreen <- tapdispatch <- tools/author
#
# "platform" alone is the seam: platform.h, which names the binding of the
# build, the calls every binding offers alike (device_files.h,
# shell_registry.h) and the pick of the MSXML declarations (xml_component.h). The refresh tool stands beside Orvalink on the
# platform alone. The common platform code is the same on every build, so it
# may use no binding. platform/winapi is our own one copy of the Windows API
# declarations, for the two bindings that have no <windows.h> (the phone and
# the simulated device); the Windows binding takes the toolchain's instead,
# and nothing above the bindings names it (they reach it through the seam).
set(ORVA_LAYERS
    platform platform/common platform/winapi platform/sim platform/win32 platform/wince
    settings layoutcache layoutcache/xml_binding/libxml2 layoutcache/xml_binding/msxml
    homescreen tapdispatch refreshtool tools/author)
set(ORVA_LAYER_USES_platform platform/sim platform/win32 platform/wince)
set(ORVA_LAYER_USES_platform/common platform)
set(ORVA_LAYER_USES_platform/winapi "")
set(ORVA_LAYER_USES_platform/sim platform platform/common platform/winapi)
set(ORVA_LAYER_USES_platform/win32 platform platform/common)
set(ORVA_LAYER_USES_platform/wince platform platform/common platform/winapi)
set(ORVA_LAYER_USES_settings platform platform/common)
set(ORVA_LAYER_USES_layoutcache settings platform platform/common)
set(ORVA_LAYER_USES_layoutcache/xml_binding/libxml2 layoutcache platform platform/common)
set(ORVA_LAYER_USES_layoutcache/xml_binding/msxml layoutcache platform platform/common)
set(ORVA_LAYER_USES_homescreen layoutcache settings platform platform/common)
set(ORVA_LAYER_USES_tapdispatch homescreen layoutcache settings platform platform/common)
set(ORVA_LAYER_USES_refreshtool platform platform/common)
# The authoring program runs the system on the simulated device.
set(ORVA_LAYER_USES_tools/author tapdispatch homescreen layoutcache settings platform platform/common platform/sim)

# System headers belong to the layers that bind them: each group is a pattern
# of header names and the layers that may include them. The C and C++
# standard headers may be included anywhere.
set(ORVA_BOUND_HEADERS windows posix libxml2 cairo)
set(ORVA_BOUND_windows_PATTERN
    "^(windows|win[a-z0-9]*|ole[a-z0-9]*|objbase|objidl|oaidl|unknwn|msxml[0-9]*|shellapi|shlobj|shlwapi|commctrl|aygshell|mmsystem)\\.h$")
# The seam may name them too: it picks between the toolchain's headers and
# the phone's own declarations.
set(ORVA_BOUND_windows_LAYERS platform platform/win32 platform/wince layoutcache/xml_binding/msxml)
set(ORVA_BOUND_posix_PATTERN "^(unistd|fcntl|dirent|signal|pthread|sys/.*)\\.h$")
set(ORVA_BOUND_posix_LAYERS platform/sim)
set(ORVA_BOUND_libxml2_PATTERN "^libxml/")
set(ORVA_BOUND_libxml2_LAYERS layoutcache/xml_binding/libxml2)
set(ORVA_BOUND_cairo_PATTERN "^(cairo[a-z-]*\\.h|gdk-pixbuf/|fontconfig/|glib)")
set(ORVA_BOUND_cairo_LAYERS tools/author)

# orva_check_layer(<target> <folder>): checks the includes of every source
# and header of <folder> (its subfolders too, each against its own layer)
# before <target> is built, and again whenever one of them changes. Call it
# from the folder's own CMakeLists.txt.
function(orva_check_layer target folder)
  file(GLOB_RECURSE files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.h ${CMAKE_SOURCE_DIR}/${folder}/*.cpp)
  string(REPLACE "/" "_" name ${folder})
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${name}_includes.checked)
  add_custom_command(
    OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR} -DFOLDER=${folder} -DSTAMP=${stamp}
            -P ${CMAKE_SOURCE_DIR}/cmake/check_includes.cmake
    DEPENDS ${files} ${CMAKE_SOURCE_DIR}/cmake/layers.cmake ${CMAKE_SOURCE_DIR}/cmake/check_includes.cmake
    COMMENT "Checking the includes of ${folder}/"
    VERBATIM)
  target_sources(${target} PRIVATE ${stamp})
endfunction()
