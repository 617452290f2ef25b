# Cross toolchain for the phone: Debian's arm-none-eabi GCC (gcc-arm-none-eabi,
# libstdc++-arm-none-eabi-newlib), ARMv4T in ARM mode with interworking, as
# Windows CE runs ARMV4I programs. The objects are linked with the GNU linker
# into an ELF image at the phone's base address; the project's image writer
# (cmake/wince_image.cmake) turns that into the phone's PE file.
#
# Windows CE has a 2-byte wchar_t and int-sized enums; this compiler's
# defaults are 4 bytes and the smallest type, so both flags are part of the
# ABI, not options. The programs throw nothing and use no run-time type
# information. The programs link no start files or C library of the toolchain
# (cmake/wince_build.cmake): coredll.dll is the C library, platform/wince the
# start-up.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(ORVA_TARGET_WINCE ON)

find_program(CMAKE_C_COMPILER NAMES arm-none-eabi-gcc REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES arm-none-eabi-g++ REQUIRED)
find_program(CMAKE_OBJCOPY NAMES arm-none-eabi-objcopy)
find_program(CMAKE_NM NAMES arm-none-eabi-nm)

# The compiler cannot link a program without the project's start-up, so the
# checks CMake makes of it build a library.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

set(ORVA_WINCE_ABI_FLAGS "-march=armv4t -marm -mthumb-interwork -mfloat-abi=soft -fshort-wchar -fno-short-enums")
set(CMAKE_C_FLAGS_INIT "${ORVA_WINCE_ABI_FLAGS} -ffunction-sections -fdata-sections")
set(CMAKE_CXX_FLAGS_INIT
    "${ORVA_WINCE_ABI_FLAGS} -ffunction-sections -fdata-sections -fno-exceptions -fno-rtti -fno-threadsafe-statics")

set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
