# Cross toolchain: the host build (the simulated device) for 32-bit ARM Linux
# with Debian's g++-arm-linux-gnueabi, so the system's own code runs on the
# phone's kind of processor: unsigned char, 32-bit pointers, the compiler
# family of the phone build. The project's code is compiled for ARMv4T in ARM
# state, as for the phone; the libraries are Debian's armel ones (ARMv5TE),
# unpacked by scripts/armel-root into ORVA_ARMEL_ROOT. Programs and tests run
# under qemu-arm through tests/harness/arm-exec.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(TOOLCHAIN_PREFIX arm-linux-gnueabi)
find_program(CMAKE_C_COMPILER NAMES ${TOOLCHAIN_PREFIX}-gcc REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${TOOLCHAIN_PREFIX}-g++ REQUIRED)
# 64-bit file offsets, as the simulated device's byte-range locks need.
set(CMAKE_C_FLAGS_INIT "-march=armv4t -marm -D_FILE_OFFSET_BITS=64")
set(CMAKE_CXX_FLAGS_INIT "-march=armv4t -marm -D_FILE_OFFSET_BITS=64")

set(ORVA_ARMEL_ROOT "${CMAKE_CURRENT_LIST_DIR}/../build/armel-root" CACHE PATH
    "Debian's armel libraries unpacked (scripts/armel-root)")
get_filename_component(ORVA_ARMEL_ROOT "${ORVA_ARMEL_ROOT}" ABSOLUTE)
if(NOT EXISTS "${ORVA_ARMEL_ROOT}/.complete")
  message(FATAL_ERROR "${ORVA_ARMEL_ROOT} holds no armel libraries: run scripts/armel-root first")
endif()
set(CMAKE_FIND_ROOT_PATH /usr/${TOOLCHAIN_PREFIX} ${ORVA_ARMEL_ROOT})
set(CMAKE_LIBRARY_ARCHITECTURE ${TOOLCHAIN_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# The host's .pc files describe amd64 libraries: only the armel root's count.
set(ENV{PKG_CONFIG_LIBDIR} "${ORVA_ARMEL_ROOT}/usr/lib/${TOOLCHAIN_PREFIX}/pkgconfig")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "${ORVA_ARMEL_ROOT}")
# libxml2's own dependencies (ICU, lzma, zlib) are found there at link time.
set(ORVA_ARMEL_LIBRARY_PATH
    "${ORVA_ARMEL_ROOT}/usr/lib/${TOOLCHAIN_PREFIX}:${ORVA_ARMEL_ROOT}/lib/${TOOLCHAIN_PREFIX}")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-Wl,-rpath-link,${ORVA_ARMEL_LIBRARY_PATH}")

set(CMAKE_CROSSCOMPILING_EMULATOR
    ${CMAKE_CURRENT_LIST_DIR}/../tests/harness/arm-exec --root ${ORVA_ARMEL_ROOT})
