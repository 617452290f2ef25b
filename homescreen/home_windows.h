// The home screen's windows as Orvalink finds and drives them.
#ifndef ORVA_HOMESCREEN_HOME_WINDOWS_H
#define ORVA_HOMESCREEN_HOME_WINDOWS_H

#include "platform/platform.h"

// The last "Confetti" child of the last "CHSPlugin" child of the first
// top-level "DesktopExplorerWindow"; null when any level is missing.
HWND FindPanelHostWindow();

// The first (firstMatch) or last child of parent whose class is className
// (exact, case-sensitive); null when none.
HWND FindChildWindowByClass(HWND parent, const wchar_t* className, bool firstMatch);

// n presses of VK_RIGHT (n > 0) or VK_LEFT (n < 0), inside WM_SETREDRAW 0 / 1.
void SendPageSteps(HWND window, int n);
// n presses of VK_DOWN (n > 0) or VK_UP (n < 0), inside WM_SETREDRAW 0 / 1.
void SendPanelSteps(HWND window, int n);

#endif
