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

// A run of key presses is cut to this many: more steps than any home screen
// has panels or pages, and few enough that a step count such as
// "Right999999999" cannot hold the home screen frozen with redraw off.
constexpr int kMaxStepRun = 64;

// n presses of VK_RIGHT (n > 0) or VK_LEFT (n < 0), at most kMaxStepRun,
// inside WM_SETREDRAW 0 / 1.
void SendPageSteps(HWND window, int n);
// n presses of VK_DOWN (n > 0) or VK_UP (n < 0), at most kMaxStepRun,
// inside WM_SETREDRAW 0 / 1.
void SendPanelSteps(HWND window, int n);

#endif
