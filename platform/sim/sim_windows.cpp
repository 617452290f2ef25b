// Windows and messages of the simulated device, and the home screen behind
// them. The window tree is device.ini [Windows] (format in
// home_screen_model.h); the home screen's focus lives in home-state.ini in the
// state folder, first taken from device.ini [HomeScreen] Panel and Page.
//
// Window handles are small even numbers (2, 4, 6, ... in listing order), so
// that the lowest bit stays free for SetForegroundWindow's "with its owned
// windows" flag. device.ini [Fail] EnumWindows / FindWindowW make those calls
// find nothing.
//
// Beneath the listed windows lies the desktop window, which covers the whole
// screen ([Screen]) as the system's does: a point on the screen that no listed
// window covers is over it, so WindowFromPoint finds no window only off the
// screen. Its trace name is "#desktop", its class "#32769".
#include "platform/sim/sim_platform.h"
#include "platform/shell_registry.h"

#include "platform/common/blanks.h"
#include "platform/sim/home_screen_model.h"
#include "platform/common/text_decode.h"
#include "platform/sim/sim_device_state.h"
#include "platform/common/trace_text.h"
#include "platform/sim/sim_window_names.h"
#include "platform/sim/whole_file.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

using home_model::WindowSpec;

// The window tree, parsed again only when the device's settings changed.
const std::vector<WindowSpec>& Windows() {
  static std::vector<WindowSpec>* windows = new std::vector<WindowSpec>;
  static unsigned long parsedAt = 0;
  static bool parsed = false;
  if (!parsed || parsedAt != SimSettingsVersion()) {
    *windows = home_model::ParseWindowTree(SimSection("Windows"));
    parsedAt = SimSettingsVersion();
    parsed = true;
  }
  return *windows;
}

HWND HandleOf(size_t index) { return reinterpret_cast<HWND>(static_cast<uintptr_t>((index + 1) * 2)); }

// Even, and far past any listed window's handle.
HWND const kDesktopWindow = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x7FFFFFFE));

// Index of a window handle in windows, or -1.
long IndexOf(const std::vector<WindowSpec>& windows, HWND window) {
  uintptr_t value = reinterpret_cast<uintptr_t>(window);
  if (value == 0 || value % 2 != 0 || value / 2 > windows.size()) return -1;
  return long(value / 2 - 1);
}

long IndexOfName(const std::vector<WindowSpec>& windows, const std::string& name) {
  for (size_t i = 0; i < windows.size(); ++i) {
    if (windows[i].name == name) return long(i);
  }
  return -1;
}

std::string TraceName(const std::vector<WindowSpec>& windows, HWND window) {
  if (window == HWND_BROADCAST) return "*";
  if (window == kDesktopWindow) return kDesktopTraceName;
  long index = IndexOf(windows, window);
  return index < 0 ? "?" : windows[size_t(index)].name;
}

// The next window after `after` (-1: from the start) whose parent is parent.
HWND NextWithParent(const std::vector<WindowSpec>& windows, long after, const std::string& parent) {
  for (size_t i = size_t(after + 1); i < windows.size(); ++i) {
    if (windows[i].parent == parent) return HandleOf(i);
  }
  return nullptr;
}

// Screen position of a window's client origin.
POINT ClientOrigin(const std::vector<WindowSpec>& windows, long index) {
  POINT origin = {0, 0};
  for (long at = index; at >= 0; at = IndexOfName(windows, windows[size_t(at)].parent)) {
    origin.x += LONG(windows[size_t(at)].left);
    origin.y += LONG(windows[size_t(at)].top);
  }
  return origin;
}

// The deepest visible window at point (relative to parent's client area)
// among the children of parent, top of the z-order first.
HWND WindowAt(const std::vector<WindowSpec>& windows, const std::string& parent, POINT point) {
  for (size_t i = 0; i < windows.size(); ++i) {
    const WindowSpec& w = windows[i];
    if (w.parent != parent || !w.visible) continue;
    if (point.x < w.left || point.x >= w.right || point.y < w.top || point.y >= w.bottom) continue;
    POINT inner = {LONG(point.x - w.left), LONG(point.y - w.top)};
    HWND child = WindowAt(windows, w.name, inner);
    return child != nullptr ? child : HandleOf(i);
  }
  return nullptr;
}

// ---- The home screen's focus and key responses ----------------------------

std::string StatePath() { return SimStateFolder() + "/home-state.ini"; }

constexpr size_t kMaxStateBytes = 1u << 20;

home_model::Focus LoadFocus() {
  home_model::Focus focus;
  focus.panel = DecodeUtf8(SimSetting("HomeScreen", "Panel"));
  focus.page = DecodeUtf8(SimSetting("HomeScreen", "Page", "Page1"));
  std::string bytes;
  if (!ReadWholeFile(StatePath(), &bytes, kMaxStateBytes)) return focus;
  for (size_t start = 0; start < bytes.size();) {
    size_t end = bytes.find('\n', start);
    if (end == std::string::npos) end = bytes.size();
    std::string text = TrimBlanks(bytes.substr(start, end - start));
    start = end + 1;
    size_t equals = text.find('=');
    if (equals == std::string::npos) continue;
    std::string key = text.substr(0, equals);
    std::wstring value = DecodeUtf8(text.substr(equals + 1));
    if (key == "Panel") focus.panel = value;
    if (key == "Page") focus.page = value;
  }
  return focus;
}

void SaveFocus(const home_model::Focus& focus) {
  ReplaceWholeFile(StatePath(), "Panel=" + EncodeUtf8(focus.panel) + "\r\nPage=" +
                                    EncodeUtf8(focus.page) + "\r\n");
}

std::wstring ReadHomeValue(const std::wstring& key, const wchar_t* valueName) {
  std::vector<wchar_t> text(4096, L'\0');
  HRESULT result = RegistryGetString(HKEY_LOCAL_MACHINE, key.c_str(), valueName, text.data(),
                                     UINT(text.size()));
  return FAILED(result) ? std::wstring() : std::wstring(text.data());
}

void AnswerArrowKey(unsigned key) {
  const std::wstring home = L"Software\\Microsoft\\CHome";
  WholeFileLock lock(StatePath(), WholeFileLock::kExclusive);  // parallel keys each move it
  home_model::Focus focus = LoadFocus();
  auto pagesOf = [&](const std::wstring& panel) { return ReadHomeValue(home + L"\\" + panel, L"Pages"); };
  if (!home_model::ApplyKey(key, ReadHomeValue(home, L"ExtensibilityXML"), pagesOf, &focus)) return;
  SaveFocus(focus);
  SimTrace("home-focus " + TraceQuote(focus.panel.c_str()) + " " + TraceQuote(focus.page.c_str()));
}

}  // namespace

std::string SimWindowName(HWND window) { return TraceName(Windows(), window); }

// The calls that run a callback or write a trace line (whose observer may
// change the settings) before they are done with the tree work on a copy.
BOOL EnumWindows(WNDENUMPROC callback, LPARAM param) {
  if (SimShouldFail(SimFault::EnumWindows)) return FALSE;
  std::vector<WindowSpec> windows = Windows();
  for (size_t i = 0; i < windows.size(); ++i) {
    if (windows[i].parent.empty() && !callback(HandleOf(i), param)) return FALSE;
  }
  return TRUE;
}

HWND GetWindow(HWND window, UINT command) {
  const std::vector<WindowSpec>& windows = Windows();
  long index = IndexOf(windows, window);
  if (index < 0) return nullptr;
  if (command == GW_CHILD) return NextWithParent(windows, -1, windows[size_t(index)].name);
  if (command == GW_HWNDNEXT) return NextWithParent(windows, index, windows[size_t(index)].parent);
  return nullptr;
}

int GetClassNameW(HWND window, LPWSTR className, int capacity) {
  const std::vector<WindowSpec>& windows = Windows();
  long index = IndexOf(windows, window);
  if ((index < 0 && window != kDesktopWindow) || className == nullptr || capacity <= 0) return 0;
  std::wstring name = index < 0 ? L"#32769" : DecodeUtf8(windows[size_t(index)].className);
  size_t length = name.size() < size_t(capacity - 1) ? name.size() : size_t(capacity - 1);
  name.copy(className, length);
  className[length] = L'\0';
  return int(length);
}

HWND FindWindowW(LPCWSTR className, LPCWSTR windowName) {
  if (SimShouldFail(SimFault::FindWindowW)) return nullptr;
  const std::vector<WindowSpec>& windows = Windows();
  for (size_t i = 0; i < windows.size(); ++i) {
    const WindowSpec& w = windows[i];
    if (!w.parent.empty()) continue;
    if (className != nullptr && DecodeUtf8(w.className) != className) continue;
    if (windowName != nullptr && DecodeUtf8(w.name) != windowName) continue;
    return HandleOf(i);
  }
  return nullptr;
}

BOOL SetForegroundWindow(HWND window) {
  uintptr_t value = reinterpret_cast<uintptr_t>(window);
  bool owned = (value & 1u) != 0;
  std::vector<WindowSpec> windows = Windows();
  HWND base = reinterpret_cast<HWND>(value & ~uintptr_t(1));
  SimTrace("foreground " + TraceName(windows, base) + " owned=" + (owned ? "1" : "0"));
  return IndexOf(windows, base) >= 0 ? TRUE : FALSE;
}

LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  std::vector<WindowSpec> windows = Windows();
  SimTrace(home_model::SendLine(TraceName(windows, window), message, wParam, lParam));
  long index = IndexOf(windows, window);
  if (index >= 0 && windows[size_t(index)].className == "Confetti" && message == WM_KEYDOWN)
    AnswerArrowKey(unsigned(wParam));
  return 0;
}

BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase) {
  std::vector<WindowSpec> windows = Windows();
  std::string area = "all";
  if (rect != nullptr) {
    area = std::to_string(rect->left) + "," + std::to_string(rect->top) + "," +
           std::to_string(rect->right) + "," + std::to_string(rect->bottom);
  }
  SimTrace("invalidate " + TraceName(windows, window) + " " + area + " erase=" + (erase ? "1" : "0"));
  return IndexOf(windows, window) >= 0 || window == kDesktopWindow ? TRUE : FALSE;
}

BOOL IsWindowVisible(HWND window) {
  if (window == kDesktopWindow) return TRUE;
  const std::vector<WindowSpec>& windows = Windows();
  long index = IndexOf(windows, window);
  if (index < 0) return FALSE;
  for (long at = index; at >= 0; at = IndexOfName(windows, windows[size_t(at)].parent)) {
    if (!windows[size_t(at)].visible) return FALSE;
  }
  return TRUE;
}

BOOL ScreenToClient(HWND window, LPPOINT point) {
  const std::vector<WindowSpec>& windows = Windows();
  long index = IndexOf(windows, window);
  if (window == kDesktopWindow && point != nullptr) return TRUE;  // its client area is the screen
  if (index < 0 || point == nullptr) return FALSE;
  POINT origin = ClientOrigin(windows, index);
  point->x -= origin.x;
  point->y -= origin.y;
  return TRUE;
}

HWND WindowFromPoint(POINT point) {
  HWND listed = WindowAt(Windows(), std::string(), point);
  if (listed != nullptr) return listed;
  const bool onScreen = point.x >= 0 && point.y >= 0 && point.x < SimSettingInt("Screen", "Width", 480) &&
                        point.y < SimSettingInt("Screen", "Height", 800);
  return onScreen ? kDesktopWindow : nullptr;
}
