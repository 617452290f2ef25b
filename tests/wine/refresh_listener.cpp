// Test helper for TovianRefresh under Wine: a hidden top-level window that
// receives the system-wide broadcasts and logs each one with the time it
// arrived and the Today item's "Enabled" value at that moment, so a test sees
// the order of the registry writes against the broadcasts and the pauses
// between them. It also logs when a window of class "TovianRefresh_insClass"
// (a running instance of the tool) comes to the foreground.
//
//   refresh_listener.exe <log file> [instance <name>]
//
// With "instance" it shows such a window itself, titled <name>, with two owned
// pop-ups, one shown and one hidden; each logs "raised <name> <shown|hidden>"
// when a call puts it on top of the z-order (a SetWindowPos that changes its
// place, as bringing the instance to the front with its owned windows does
// for the shown one only). Without it, an instance window that already exists (the home-screen
// stand-in makes one from device.ini [Windows], titled with its name) is
// watched; start the listener after the stand-in is ready. Either way another
// window is put in front first, so that bringing the instance to the front is
// a change.
//
// Log (UTF-8, one line each, LF): "<microseconds> <state> <effect>", where
// <microseconds> counts from the listener's start, <state> is "enabled=<n>" or
// "enabled=none" (key or value missing, or not 4 bytes of DWORD/binary data)
// and <effect> is a trace line (tests/TRACE.md) or "ready":
//   35050 enabled=1 ready
//   256525 enabled=0 send * WM_WININICHANGE 242 0
//   858944 enabled=0 send * WM_HIBERNATE 0 0
//   126221 enabled=1 foreground instance
//   126230 enabled=1 raised instance shown
// "ready" is written once the windows are up. The listener ends when the file
// "<log file>.stop" appears, or after two minutes.
#include <windows.h>

#include "platform/common/text_decode.h"

#include <cstdio>
#include <map>
#include <string>

namespace {

const wchar_t kListenerClass[] = L"OrvaRefreshListener";
const wchar_t kInstanceClass[] = L"TovianRefresh_insClass";
const wchar_t kPlainClass[] = L"OrvaRefreshPlain";  // windows that only stand around
const wchar_t kPopupClass[] = L"OrvaRefreshOwnedPopup";  // the instance's owned pop-ups
const wchar_t kTodayItemKey[] = L"SOFTWARE\\Microsoft\\Today\\Items\\\"Windows-Standard\"";
const UINT kHibernate = 0x03FF;  // Windows CE's WM_HIBERNATE
const UINT_PTR kPollTimer = 1;  // stop file and foreground window
const DWORD kLifetimeMs = 120000;

FILE* g_log = nullptr;
std::wstring g_stopFile;
LARGE_INTEGER g_start = {};
LARGE_INTEGER g_frequency = {};
DWORD g_startTicks = 0;
HWND g_lastForeground = nullptr;

long long MicrosecondsSinceStart() {
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return (now.QuadPart - g_start.QuadPart) * 1000000LL / g_frequency.QuadPart;
}

std::string EnabledState() {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kTodayItemKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) {
    return "enabled=none";
  }
  DWORD type = REG_NONE;
  DWORD value = 0;
  DWORD size = sizeof value;
  const LSTATUS status =
      RegQueryValueExW(key, L"Enabled", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
  RegCloseKey(key);
  if (status != ERROR_SUCCESS || size != sizeof value || (type != REG_DWORD && type != REG_BINARY)) {
    return "enabled=none";
  }
  return "enabled=" + std::to_string(value);
}

void Log(const std::string& effect) {
  std::fprintf(g_log, "%lld %s %s\n", MicrosecondsSinceStart(), EnabledState().c_str(),
               effect.c_str());
  std::fflush(g_log);
}

std::string BroadcastLine(UINT message, WPARAM wParam, LPARAM lParam) {
  const char* name = message == WM_WININICHANGE ? "WM_WININICHANGE" : "WM_HIBERNATE";
  return std::string("send * ") + name + " " + std::to_string(static_cast<unsigned long long>(wParam)) +
         " " + std::to_string(static_cast<long long>(lParam));
}

bool IsInstanceWindow(HWND window) {
  wchar_t className[64] = {};
  return window != nullptr && GetClassNameW(window, className, 64) > 0 &&
         std::wstring(className) == kInstanceClass;
}

// Logs the instance window's coming to the front, once per change.
void WatchForeground() {
  HWND foreground = GetForegroundWindow();
  if (foreground == g_lastForeground) return;
  g_lastForeground = foreground;
  if (!IsInstanceWindow(foreground)) return;
  wchar_t title[256] = {};
  GetWindowTextW(foreground, title, 256);
  Log("foreground " + EncodeUtf8(title));
}

// What the pop-ups report: "<instance title> shown" or "... hidden", once.
std::map<HWND, std::string> g_popupNames;
bool g_reporting = false;  // from "ready" on

LRESULT CALLBACK PopupProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_WINDOWPOSCHANGING) {
    const WINDOWPOS* position = reinterpret_cast<const WINDOWPOS*>(lParam);
    auto named = g_popupNames.find(window);
    if (g_reporting && (position->flags & SWP_NOZORDER) == 0 && position->hwndInsertAfter == HWND_TOP &&
        named != g_popupNames.end()) {
      Log("raised " + named->second);
      g_popupNames.erase(named);
    }
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

bool StopRequested() {
  return GetFileAttributesW(g_stopFile.c_str()) != INVALID_FILE_ATTRIBUTES ||
         GetTickCount() - g_startTicks > kLifetimeMs;
}

LRESULT CALLBACK ListenerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_WININICHANGE:
    case kHibernate:
      Log(BroadcastLine(message, wParam, lParam));
      return 0;
    case WM_TIMER:
      if (wParam != kPollTimer) return 0;
      WatchForeground();
      if (StopRequested()) DestroyWindow(window);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

bool RegisterClassNamed(const wchar_t* name, WNDPROC proc) {
  WNDCLASSW windowClass = {};
  windowClass.lpfnWndProc = proc;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.lpszClassName = name;
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  return RegisterClassW(&windowClass) != 0;
}

HWND CreateShown(const wchar_t* className, DWORD style, HWND owner, int x) {
  HWND window = CreateWindowExW(0, className, L"", style, x, 40, 160, 120, owner, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
  if (window != nullptr) ShowWindow(window, SW_SHOWNOACTIVATE);
  return window;
}

// A window in front of every instance window, so that bringing one to the
// front is a change the listener sees.
bool PutAnotherWindowInFront() {
  HWND other = CreateShown(kPlainClass, WS_OVERLAPPEDWINDOW, nullptr, 200);
  if (other == nullptr) return false;
  SetForegroundWindow(other);
  g_lastForeground = GetForegroundWindow();
  return g_lastForeground == other;
}

// The running instance: a window of the instance class with two owned
// pop-ups, one shown and one hidden. They report raises only from here on.
bool ShowRunningInstance(const wchar_t* title) {
  if (!RegisterClassNamed(kInstanceClass, DefWindowProcW) || !RegisterClassNamed(kPopupClass, PopupProc)) {
    return false;
  }
  HWND instance = CreateWindowExW(0, kInstanceClass, title, WS_OVERLAPPEDWINDOW, 10, 40, 160, 120,
                                  nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  if (instance == nullptr) return false;
  ShowWindow(instance, SW_SHOWNOACTIVATE);
  HWND shown = CreateShown(kPopupClass, WS_POPUP | WS_BORDER, instance, 60);
  HWND hidden = CreateWindowExW(0, kPopupClass, L"", WS_POPUP | WS_BORDER, 110, 40, 160, 120, instance, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
  if (shown == nullptr || hidden == nullptr) return false;
  g_popupNames[shown] = EncodeUtf8(title) + " shown";
  g_popupNames[hidden] = EncodeUtf8(title) + " hidden";
  return true;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: refresh_listener <log file> [instance <name>]\n");
    return 2;
  }
  QueryPerformanceFrequency(&g_frequency);
  QueryPerformanceCounter(&g_start);
  g_startTicks = GetTickCount();
  g_stopFile = std::wstring(argv[1]) + L".stop";
  g_log = _wfopen(argv[1], L"wb");
  if (g_log == nullptr) {
    std::fprintf(stderr, "refresh_listener: cannot write the log\n");
    return 2;
  }
  if (!RegisterClassNamed(kListenerClass, ListenerProc) ||
      !RegisterClassNamed(kPlainClass, DefWindowProcW)) {
    return 2;
  }
  HWND listener = CreateWindowExW(0, kListenerClass, L"", WS_OVERLAPPED, 0, 0, 10, 10, nullptr,
                                  nullptr, GetModuleHandleW(nullptr), nullptr);
  if (listener == nullptr) return 2;
  const bool ownInstance = argc > 3 && std::wstring(argv[2]) == L"instance";
  if (ownInstance && !ShowRunningInstance(argv[3])) {
    std::fprintf(stderr, "refresh_listener: cannot show the running instance\n");
    return 2;
  }
  if (FindWindowW(kInstanceClass, nullptr) != nullptr && !PutAnotherWindowInFront()) {
    std::fprintf(stderr, "refresh_listener: cannot put a window in front of the instance\n");
    return 2;
  }
  SetTimer(listener, kPollTimer, 10, nullptr);
  g_reporting = true;
  Log("ready");
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  std::fclose(g_log);
  return 0;
}
