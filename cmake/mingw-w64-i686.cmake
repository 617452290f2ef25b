# Cross toolchain: Debian's MinGW-w64 for 32-bit Windows (g++-mingw-w64-i686),
# the word size of the device. Its programs run under 32-bit Wine (wine32:i386).
set(CMAKE_SYSTEM_PROCESSOR i686)
set(TOOLCHAIN_PREFIX i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
