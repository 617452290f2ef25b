// The Windows API types of the phone build: the shared declarations
// (platform/winapi) on the phone's machine. ARM, 32-bit: pointers, int and
// long are 4 bytes; wchar_t is 2 bytes and enums int-sized (the toolchain's
// -fshort-wchar -fno-short-enums).
#ifndef ORVA_PLATFORM_WINCE_WINCE_TYPES_H
#define ORVA_PLATFORM_WINCE_WINCE_TYPES_H

#include "platform/winapi/winapi_types.h"

static_assert(sizeof(wchar_t) == 2, "Windows CE has a 2-byte wchar_t (-fshort-wchar)");
static_assert(sizeof(void*) == 4, "the phone is a 32-bit machine");
static_assert(sizeof(WIN32_FIND_DATAW) == 40 + 2 * MAX_PATH, "Windows CE's WIN32_FIND_DATAW");
static_assert(sizeof(SHELLEXECUTEINFO) == 60, "SHELLEXECUTEINFO of a 32-bit machine");

#endif
