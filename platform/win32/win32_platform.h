// The Win32 binding: the toolchain's Windows headers plus our replacements for
// the Windows Mobile shell calls that desktop Windows lacks. On a device the
// same sources would build against the device SDK, which has them all.
#ifndef ORVA_PLATFORM_WIN32_WIN32_PLATFORM_H
#define ORVA_PLATFORM_WIN32_WIN32_PLATFORM_H

#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>

// Windows CE's "release memory" broadcast; desktop Windows has no such message,
// so it is sent with its Windows CE number.
#ifndef WM_HIBERNATE
#define WM_HIBERNATE 0x03FF
#endif

// Loads a picture file (PNG, BMP, JPEG, GIF) as a device-independent bitmap
// through the Windows Imaging Component (shell_image.cpp); null on failure.
HBITMAP SHLoadImageFile(LPCWSTR path);

// Windows Mobile's extra shell controls; nothing to register on desktop
// Windows (shell_controls.cpp).
BOOL SHInitExtraControls(void);

// On Windows CE, SetForegroundWindow given a window's handle with its lowest
// bit set brings the window to the front together with the windows it owns.
// Desktop Windows rejects such a handle, so the call goes to
// CeSetForegroundWindow (foreground.cpp), which strips the bit, brings the
// window to the foreground and raises its owned windows with it. Handles
// without the bit are passed on unchanged.
BOOL CeSetForegroundWindow(HWND window);
#define SetForegroundWindow(window) CeSetForegroundWindow(window)

#endif
