// The one header the system includes for platform calls.
//
// The system's code calls Win32 / Windows CE functions by their own names.
// This header picks the binding once:
//   - platform/win32: the toolchain's <windows.h> plus our replacements for the
//     few Windows Mobile shell calls that desktop Windows lacks;
//   - platform/wince: the phone; our own declarations of what the system
//     calls (platform/winapi and its own), imported from coredll.dll and
//     aygshell.dll;
//   - platform/sim: the same declarations of platform/winapi, implemented
//     against a simulated device (a folder, see platform/sim).
// Every binding also offers the small portable file calls of device_files.h
// and the Windows Mobile registry helpers of shell_registry.h.
#ifndef ORVA_PLATFORM_PLATFORM_H
#define ORVA_PLATFORM_PLATFORM_H

#if defined(_WIN32_WCE)
#include "platform/wince/wince_platform.h"
#elif defined(_WIN32)
#include "platform/win32/win32_platform.h"
#else
#include "platform/sim/sim_platform.h"
#endif

#include "platform/device_files.h"
#include "platform/shell_registry.h"

#endif
