// The window tree of home_model (platform/sim/home_screen_model.h) made of
// real windows, for the two programs that play the home screen on Windows:
// the stand-in of the Wine scenarios (home_stand_in.cpp) and the unit tests'
// HomeTree (tests/unit/home_tree.h). Header only.
#ifndef ORVA_TESTS_WINE_HOME_WINDOWS_H
#define ORVA_TESTS_WINE_HOME_WINDOWS_H

#include <windows.h>

#include "platform/common/text_decode.h"
#include "platform/sim/home_screen_model.h"

#include <map>
#include <string>
#include <vector>

namespace home_windows {

// Registers the class for this program once, with the window colour.
inline void RegisterClassOnce(const std::wstring& className, WNDPROC procedure, HINSTANCE instance) {
  WNDCLASSW existing;
  if (GetClassInfoW(instance, className.c_str(), &existing)) return;
  WNDCLASSW windowClass = {};
  windowClass.lpfnWndProc = procedure;
  windowClass.hInstance = instance;
  windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  windowClass.lpszClassName = className.c_str();
  RegisterClassW(&windowClass);
}

// Creates the windows of specs in their order (parents come first), each of
// its class registered with procedure, its name, geometry and visibility; a
// top-level window is a popup shown later by Arrange. Appends each to
// *windows; false when one cannot be made (the rest are not tried).
inline bool Create(const std::vector<home_model::WindowSpec>& specs, WNDPROC procedure, HINSTANCE instance,
                   std::vector<HWND>* windows) {
  for (const home_model::WindowSpec& entry : specs) {
    const std::wstring className = DecodeUtf8(entry.className);
    RegisterClassOnce(className, procedure, instance);
    HWND parent = nullptr;
    for (size_t i = 0; i < windows->size(); ++i) {
      if (specs[i].name == entry.parent) parent = (*windows)[i];
    }
    DWORD style = WS_CLIPCHILDREN | WS_CLIPSIBLINGS | (parent ? WS_CHILD : WS_POPUP);
    if (parent && entry.visible) style |= WS_VISIBLE;
    HWND window = CreateWindowExW(parent ? 0 : WS_EX_NOACTIVATE, className.c_str(), DecodeUtf8(entry.name).c_str(),
                                  style, int(entry.left), int(entry.top), int(entry.right - entry.left),
                                  int(entry.bottom - entry.top), parent, nullptr, instance, nullptr);
    if (window == nullptr) return false;
    windows->push_back(window);
  }
  return true;
}

// Puts every group of siblings into listing order, the first on top, then
// shows the top-level windows without activating them.
inline void Arrange(const std::vector<home_model::WindowSpec>& specs, const std::vector<HWND>& windows) {
  std::map<std::string, HWND> previous;  // parent name -> last placed sibling
  for (size_t i = 0; i < windows.size(); ++i) {
    auto last = previous.find(specs[i].parent);
    HWND after = last == previous.end() ? HWND_TOP : last->second;
    SetWindowPos(windows[i], after, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    previous[specs[i].parent] = windows[i];
  }
  for (size_t i = 0; i < windows.size(); ++i) {
    if (specs[i].parent.empty() && specs[i].visible) ShowWindow(windows[i], SW_SHOWNOACTIVATE);
  }
}

}  // namespace home_windows

#endif
