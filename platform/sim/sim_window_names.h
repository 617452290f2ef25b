// Names of the simulated device's windows as trace lines write them, for the
// files of platform/sim other than sim_windows.cpp (which defines it).
#ifndef ORVA_PLATFORM_SIM_SIM_WINDOW_NAMES_H
#define ORVA_PLATFORM_SIM_SIM_WINDOW_NAMES_H

#include "platform/sim/sim_platform.h"

#include <string>

// The trace name of the desktop window beneath the listed ones.
constexpr char kDesktopTraceName[] = "#desktop";

// The window's name in device.ini [Windows]; "*" for HWND_BROADCAST,
// kDesktopTraceName for the desktop window, "?" for a window the device does
// not know.
std::string SimWindowName(HWND window);

#endif
