# The last step of the phone build: an ELF linked by GNU ld at the image base
# 0x00010000 with tools/ceimage/wince.ld, then written as a Windows CE PE
# image (executable or DLL) by tools/ceimage. Include this file at the top
# level, after project(), with the arm-none-eabi toolchain (it enables ASM for
# the import thunks).
#
#   orva_wince_executable(<target> <elf target>
#       [OUTPUT_NAME <name>]        file name without suffix (default: the ELF target's)
#       [RESOURCES <file.rc>]       compiled with windres into the image's .rsrc
#       [DLL] [EXPORTS <name>...]   a DLL exporting these functions by name
#       [ENTRY <symbol>]            default WinMainCRTStartup, DllMainCRTStartup for a DLL
#       [IMPORTS <table>])          default platform/wince/imports.txt
#
# <elf target> is an add_executable() of the phone's code; this function adds
# the import thunks to it and sets its link options. <target> builds
# <name>.exe (or .dll) beside the ELF (<name>.elf); the target's property
# ORVA_WINCE_IMAGE holds the image's path.

enable_language(ASM)

set(ORVA_CEIMAGE_DIR ${CMAKE_CURRENT_LIST_DIR}/../tools/ceimage)
get_filename_component(ORVA_CEIMAGE_DIR ${ORVA_CEIMAGE_DIR} ABSOLUTE)
set(ORVA_WINCE_IMPORTS_DEFAULT ${CMAKE_CURRENT_LIST_DIR}/../platform/wince/imports.txt)
get_filename_component(ORVA_WINCE_IMPORTS_DEFAULT ${ORVA_WINCE_IMPORTS_DEFAULT} ABSOLUTE)
# Debian's Python: the tool needs nothing beyond its standard library.
find_program(ORVA_CEIMAGE_PYTHON NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH)
find_program(ORVA_CEIMAGE_PYTHON NAMES python3 REQUIRED)
file(GLOB ORVA_CEIMAGE_SOURCES ${ORVA_CEIMAGE_DIR}/*.py)

# The thunks of one imports table, as an object library (made once per table).
function(_orva_wince_thunks table result)
  string(MD5 key "${table}")
  string(SUBSTRING "${key}" 0 8 key)
  set(library orva_wince_imports_${key})
  if(NOT TARGET ${library})
    set(source ${CMAKE_BINARY_DIR}/wince_imports/${key}/thunks.s)
    add_custom_command(OUTPUT ${source}
      COMMAND ${ORVA_CEIMAGE_PYTHON} ${ORVA_CEIMAGE_DIR}/ceimage.py thunks
              --imports ${table} --output ${source}
      DEPENDS ${table} ${ORVA_CEIMAGE_SOURCES}
      COMMENT "Import thunks from ${table}")
    add_library(${library} OBJECT ${source})
    target_compile_options(${library} PRIVATE -march=armv4t -marm)
  endif()
  set(${result} ${library} PARENT_SCOPE)
endfunction()

function(orva_wince_executable target elf)
  cmake_parse_arguments(PARSE_ARGV 2 ARG "DLL" "OUTPUT_NAME;RESOURCES;ENTRY;IMPORTS" "EXPORTS")
  if(ARG_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "orva_wince_executable: unknown arguments ${ARG_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT ARG_IMPORTS)
    set(ARG_IMPORTS ${ORVA_WINCE_IMPORTS_DEFAULT})
  endif()
  get_filename_component(ARG_IMPORTS ${ARG_IMPORTS} ABSOLUTE)
  if(NOT ARG_OUTPUT_NAME)
    get_target_property(ARG_OUTPUT_NAME ${elf} OUTPUT_NAME)
    if(NOT ARG_OUTPUT_NAME)
      set(ARG_OUTPUT_NAME ${elf})
    endif()
  endif()
  set(pe_options)
  if(ARG_DLL)
    set(suffix .dll)
    set(default_entry DllMainCRTStartup)
    set(exports_file ${CMAKE_CURRENT_BINARY_DIR}/${ARG_OUTPUT_NAME}.exports)
    list(JOIN ARG_EXPORTS "\n" exports_text)
    file(GENERATE OUTPUT ${exports_file} CONTENT "${exports_text}\n")
    list(APPEND pe_options --dll ${ARG_OUTPUT_NAME}.dll --exports ${exports_file})
    foreach(name IN LISTS ARG_EXPORTS)
      target_link_options(${elf} PRIVATE -Wl,--undefined=${name})
    endforeach()
  else()
    set(suffix .exe)
    set(default_entry WinMainCRTStartup)
  endif()
  if(NOT ARG_ENTRY)
    set(ARG_ENTRY ${default_entry})
  endif()

  _orva_wince_thunks(${ARG_IMPORTS} thunks)
  target_sources(${elf} PRIVATE $<TARGET_OBJECTS:${thunks}>)
  set_target_properties(${elf} PROPERTIES OUTPUT_NAME ${ARG_OUTPUT_NAME} SUFFIX .elf
    LINK_DEPENDS ${ORVA_CEIMAGE_DIR}/wince.ld)
  target_link_options(${elf} PRIVATE -nostartfiles -nostdlib
    -Wl,-T,${ORVA_CEIMAGE_DIR}/wince.ld -Wl,--gc-sections -Wl,--emit-relocs
    -Wl,-e,${ARG_ENTRY})

  set(depends ${elf} ${ORVA_CEIMAGE_SOURCES} ${ARG_IMPORTS})
  if(ARG_RESOURCES)
    get_filename_component(rc ${ARG_RESOURCES} ABSOLUTE)
    get_filename_component(rc_dir ${rc} DIRECTORY)
    find_program(ORVA_WINDRES NAMES x86_64-w64-mingw32-windres i686-w64-mingw32-windres windres
      REQUIRED)
    file(GLOB rc_files ${rc_dir}/*.ico ${rc_dir}/*.bmp ${rc_dir}/*.h)
    set(res ${CMAKE_CURRENT_BINARY_DIR}/${ARG_OUTPUT_NAME}.res)
    # A .res file does not depend on the machine: any windres writes it.
    add_custom_command(OUTPUT ${res}
      COMMAND ${ORVA_WINDRES} -O res -I ${rc_dir} -i ${rc} -o ${res}
      WORKING_DIRECTORY ${rc_dir}
      DEPENDS ${rc} ${rc_files}
      COMMENT "Resources of ${ARG_OUTPUT_NAME}${suffix}")
    list(APPEND pe_options --resources ${res})
    list(APPEND depends ${res})
  endif()

  set(image ${CMAKE_CURRENT_BINARY_DIR}/${ARG_OUTPUT_NAME}${suffix})
  # The target depends on a stamp, not on the image: CMake takes a dependency
  # on "<name>.exe" for one on the target <name> (the ELF) when that exists.
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${ARG_OUTPUT_NAME}${suffix}.written)
  add_custom_command(OUTPUT ${stamp} ${image}
    COMMAND ${ORVA_CEIMAGE_PYTHON} ${ORVA_CEIMAGE_DIR}/ceimage.py pe
            --elf $<TARGET_FILE:${elf}> --imports ${ARG_IMPORTS} --output ${image} ${pe_options}
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS ${depends}
    COMMENT "Windows CE image ${ARG_OUTPUT_NAME}${suffix}")
  add_custom_target(${target} ALL DEPENDS ${stamp})
  set_target_properties(${target} PROPERTIES ORVA_WINCE_IMAGE ${image})
endfunction()
