/*
 * Finds the panel host by descending the window tree one class name at a time, and moves between
 * panels and pages by sending arrow keys to a window. Both step functions share one sender and
 * differ only in their key pair. The sign of the count picks the key, its size the number of
 * presses.
 */
#include "homescreen/home_windows.h"

#include <cwchar>

namespace {

constexpr int kClassNameCapacity = 256;  // 255 characters plus terminator

bool HasClass(HWND window, const wchar_t* className) {
  wchar_t name[kClassNameCapacity] = {};
  // A failed call returns 0, so a window that is already gone counts as no match.
  if (GetClassNameW(window, name, kClassNameCapacity) <= 0) return false;
  return wcscmp(name, className) == 0;
}

// EnumWindows callback: stops at the first desktop explorer window and hands
// it back through param.
BOOL CALLBACK TakeFirstDesktopWindow(HWND window, LPARAM param) {
  if (!HasClass(window, L"DesktopExplorerWindow")) return TRUE;
  *reinterpret_cast<HWND*>(param) = window;
  return FALSE;
}

void SendKeyPresses(HWND window, int n, WPARAM forwardKey, WPARAM backKey) {
  SendMessageW(window, WM_SETREDRAW, 0, 0);
  const WPARAM key = n > 0 ? forwardKey : backKey;
  // Widened before negating, since the negative of INT_MIN does not fit an int; -3 gives 3 presses
  // of backKey.
  long long presses = n > 0 ? n : -static_cast<long long>(n);
  if (presses > kMaxStepRun) presses = kMaxStepRun;
  for (long long i = 0; i < presses; ++i) {
    // SendMessageW returns only after the window has handled the message, so each press is
    // finished before the next one.
    SendMessageW(window, WM_KEYDOWN, key, 0);
    SendMessageW(window, WM_KEYUP, key, 0);
  }
  SendMessageW(window, WM_SETREDRAW, 1, 0);
}

}  // namespace

HWND FindPanelHostWindow() {
  HWND desktop = nullptr;
  EnumWindows(TakeFirstDesktopWindow, reinterpret_cast<LPARAM>(&desktop));
  if (desktop == nullptr) return nullptr;
  HWND plugin = FindChildWindowByClass(desktop, L"CHSPlugin", false);
  if (plugin == nullptr) return nullptr;
  return FindChildWindowByClass(plugin, L"Confetti", false);
}

HWND FindChildWindowByClass(HWND parent, const wchar_t* className, bool firstMatch) {
  HWND match = nullptr;
  for (HWND child = GetWindow(parent, GW_CHILD); child != nullptr;
       child = GetWindow(child, GW_HWNDNEXT)) {
    if (!HasClass(child, className)) continue;
    match = child;
    if (firstMatch) break;
  }
  return match;
}

void SendPageSteps(HWND window, int n) { SendKeyPresses(window, n, VK_RIGHT, VK_LEFT); }

void SendPanelSteps(HWND window, int n) { SendKeyPresses(window, n, VK_DOWN, VK_UP); }
