// A home screen window tree for one unit test, on both builds, and the
// compared effects that reach its windows: "send <window> <message> <wParam>
// <lParam>" for WM_SETREDRAW, WM_KEYDOWN and WM_KEYUP, and "repaint <window>
// erase=<0/1>" (tests/TRACE.md).
//
// Host build: the windows are device.ini [Windows] lines of the test device
// and the effects come from its trace, a run of invalidations of one window
// folded into one repaint. Windows build: the windows are real, created in
// this process with the same classes, names, geometry and z-order; they
// record what they receive, and pending repaints are carried out when the
// effects are read. (Wine takes seconds to destroy a visible window that
// covers the whole screen, so the trees of the tests stay a little smaller.)
#ifndef ORVA_TESTS_UNIT_HOME_TREE_H
#define ORVA_TESTS_UNIT_HOME_TREE_H

#include "platform/platform.h"
#include "platform/sim/home_screen_model.h"
#include "tests/support/test_device.h"

#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

using WindowLines = std::vector<std::pair<std::string, std::string>>;
using Lines = std::vector<std::string>;

#if !defined(_WIN32)

#include "platform/sim/sim_device_state.h"

class HomeTree {
 public:
  HomeTree(TestDevice& device, const WindowLines& windows) : device_(device) {
    for (const auto& window : windows) device_.SetSetting("Windows", window.first, window.second);
    seen_ = device_.Trace().size();
  }

  // The simulated device numbers its windows 2, 4, 6, ... in tree order.
  HWND Window(const std::string& name) const {
    std::vector<home_model::WindowSpec> entries = home_model::ParseWindowTree(SimSection("Windows"));
    for (size_t i = 0; i < entries.size(); ++i) {
      if (entries[i].name == name) return reinterpret_cast<HWND>(uintptr_t((i + 1) * 2));
    }
    return nullptr;
  }

  Lines Effects() {
    std::string trace = device_.Trace();
    std::istringstream lines(trace.substr(seen_));
    seen_ = trace.size();
    Lines picked;
    std::string line;
    while (std::getline(lines, line)) {
      if (line.rfind("send ", 0) == 0 || line.rfind("invalidate ", 0) == 0) picked.push_back(line);
    }
    return home_model::FoldRepaints(picked);
  }

 private:
  TestDevice& device_;
  size_t seen_ = 0;
};

#else

#include "tests/wine/home_windows.h"

class HomeTree {
 public:
  HomeTree(TestDevice&, const WindowLines& windows) {
    specs_ = home_model::ParseWindowTree(windows);
    Recorder().clear();
    home_windows::Create(specs_, Record, GetModuleHandleW(nullptr), &windows_);
    for (size_t i = 0; i < windows_.size(); ++i) Names()[windows_[i]] = specs_[i].name;
    home_windows::Arrange(specs_, windows_);
    Effects();  // the first paints
  }
  ~HomeTree() {
    for (size_t i = 0; i < windows_.size(); ++i) {
      if (specs_[i].parent.empty()) DestroyWindow(windows_[i]);
    }
    Names().clear();
  }
  HomeTree(const HomeTree&) = delete;
  HomeTree& operator=(const HomeTree&) = delete;

  HWND Window(const std::string& name) const {
    for (size_t i = 0; i < windows_.size(); ++i) {
      if (specs_[i].name == name) return windows_[i];
    }
    return nullptr;
  }

  Lines Effects() {
    for (size_t i = 0; i < windows_.size(); ++i) {
      if (specs_[i].parent.empty()) UpdateWindow(windows_[i]);
    }
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    Lines effects;
    effects.swap(Recorder());
    return effects;
  }

 private:
  static Lines& Recorder() {
    static Lines lines;
    return lines;
  }
  static std::map<HWND, std::string>& Names() {
    static std::map<HWND, std::string> names;
    return names;
  }
  static std::map<HWND, bool>& Erased() {
    static std::map<HWND, bool> erased;
    return erased;
  }

  static LRESULT CALLBACK Record(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto name = Names().find(window);
    if (name != Names().end()) {
      if (message == WM_SETREDRAW || message == WM_KEYDOWN || message == WM_KEYUP)
        Recorder().push_back(home_model::SendLine(name->second, message, wParam, lParam));
      if (message == WM_ERASEBKGND) Erased()[window] = true;
      if (message == WM_PAINT) {
        Erased()[window] = false;
        PAINTSTRUCT paint;
        BeginPaint(window, &paint);
        Recorder().push_back("repaint " + name->second + " erase=" + (Erased()[window] ? "1" : "0"));
        EndPaint(window, &paint);
        return 0;
      }
    }
    return DefWindowProcW(window, message, wParam, lParam);
  }

  std::vector<home_model::WindowSpec> specs_;
  std::vector<HWND> windows_;
};

#endif

#endif
