#include "refreshtool/refresh_sequence.h"

#include "platform/platform.h"
#include "refreshtool/refresh_options.h"

#include <cstdint>

const wchar_t kTodayItemKey[] = L"SOFTWARE\\Microsoft\\Today\\Items\\\"Windows-Standard\"";
const wchar_t kTodayItemValue[] = L"Enabled";
const wchar_t kRefreshInstanceClass[] = L"TovianRefresh_insClass";

namespace {

constexpr REGSAM kTodayItemAccess = KEY_READ | KEY_WRITE;
static_assert(kTodayItemAccess == 0x2001F, "the Today item key is opened for reading and writing");

constexpr WPARAM kItemRefresh = 0xF2;     // WM_WININICHANGE: reload the Today items
constexpr WPARAM kSettingsReset = 0x3002;  // WM_WININICHANGE: the shell's settings reset

void Broadcast(UINT message, WPARAM wParam) {
  SendMessageW(HWND_BROADCAST, message, wParam, 0);
}

void WriteEnabled(HKEY key, DWORD enabled) {
  RegSetValueExW(key, kTodayItemValue, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&enabled),
                 sizeof enabled);
}

// "Enabled" as the Today screen reads it: exactly four bytes of a DWORD (or of
// raw binary data, which is the same four bytes). Missing, longer or shorter
// values, and texts, are not readable.
bool ReadEnabled(HKEY key, DWORD* enabled) {
  DWORD type = REG_NONE;
  DWORD value = 0;
  DWORD size = sizeof value;
  if (RegQueryValueExW(key, kTodayItemValue, nullptr, &type, reinterpret_cast<BYTE*>(&value),
                       &size) != ERROR_SUCCESS) {
    return false;
  }
  if (size != sizeof value || (type != REG_DWORD && type != REG_BINARY)) {
    return false;
  }
  *enabled = value;
  return true;
}

// With the key open: switch an enabled item off and on, and ask every
// application to release memory in between.
void CycleTodayItem(HKEY key, const RefreshOptions& options) {
  DWORD enabled = 0;
  if (!ReadEnabled(key, &enabled)) {
    return;
  }
  const bool itemEnabled = enabled != 0;
  if (itemEnabled && !options.fast) {
    WriteEnabled(key, 0);
    Sleep(50);
    Broadcast(WM_WININICHANGE, kItemRefresh);
    Sleep(600);
  }
  if (!options.noHibernate) {
    Broadcast(WM_HIBERNATE, 0);
    Sleep(600);
  }
  if (itemEnabled) {
    WriteEnabled(key, 1);
  }
}

// A running instance is marked by a window of its class; it is brought to the
// front with its owned windows (the handle with its lowest bit set).
bool BringRunningInstanceToFront() {
  HWND window = FindWindowW(kRefreshInstanceClass, nullptr);
  if (window == nullptr) {
    return false;
  }
  SetForegroundWindow(reinterpret_cast<HWND>(reinterpret_cast<uintptr_t>(window) | 1u));
  return true;
}

}  // namespace

int RunRefreshSequence(const wchar_t* commandLine) {
  SHInitExtraControls();
  if (BringRunningInstanceToFront()) {
    return 0;
  }
  const RefreshOptions options = ParseRefreshOptions(commandLine);
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kTodayItemKey, 0, kTodayItemAccess, &key) ==
      ERROR_SUCCESS) {
    CycleTodayItem(key, options);
    RegCloseKey(key);
  }
  Sleep(150);
  if (options.refreshSettings) {
    Broadcast(WM_WININICHANGE, kSettingsReset);
    Sleep(200);
  }
  Broadcast(WM_WININICHANGE, kItemRefresh);
  Sleep(300);
  return 0;
}
