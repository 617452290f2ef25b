// The Windows Mobile shell's registry helpers, which desktop Windows lacks,
// written on the registry calls as the device has them: capacities count
// characters, and a string that does not fit, or a value that is not a
// REG_SZ, fails. Success is S_OK.
#include "platform/win32/win32_platform.h"

#include <cwchar>

namespace {

bool HasSubKey(LPCWSTR subKey) { return subKey != nullptr && subKey[0] != 0; }

HRESULT FromStatus(LONG status) { return status == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(status); }

// Sets a value in key, or in subKey below it (created when missing).
HRESULT SetValue(HKEY key, LPCWSTR subKey, LPCWSTR valueName, DWORD type, const BYTE* data, DWORD size) {
  HKEY target = key;
  if (HasSubKey(subKey)) {
    LONG status = RegCreateKeyExW(key, subKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE, nullptr,
                                  &target, nullptr);
    if (status != ERROR_SUCCESS) return FromStatus(status);
  }
  LONG status = RegSetValueExW(target, valueName, 0, type, data, size);
  if (target != key) RegCloseKey(target);
  return FromStatus(status);
}

}  // namespace

HRESULT RegistryGetString(HKEY root, LPCWSTR subKey, LPCWSTR valueName, LPWSTR data, UINT capacity) {
  if (data == nullptr || capacity == 0) return E_INVALIDARG;
  data[0] = 0;
  HKEY key = root;
  if (HasSubKey(subKey)) {
    LONG status = RegOpenKeyExW(root, subKey, 0, KEY_READ, &key);
    if (status != ERROR_SUCCESS) return FromStatus(status);
  }
  DWORD type = 0;
  DWORD size = DWORD(capacity * sizeof(wchar_t));
  LONG status = RegQueryValueExW(key, valueName, nullptr, &type, reinterpret_cast<BYTE*>(data), &size);
  if (key != root) RegCloseKey(key);
  HRESULT result = FromStatus(status);  // ERROR_MORE_DATA: the text does not fit
  if (SUCCEEDED(result) && type != REG_SZ) result = E_FAIL;
  if (SUCCEEDED(result)) {
    // The stored text need not end in a terminator; it must still fit with one.
    size_t units = size / sizeof(wchar_t);
    if (units == 0 || data[units - 1] != 0) {
      if (units >= capacity) {
        result = HRESULT_FROM_WIN32(ERROR_MORE_DATA);
      } else {
        data[units] = 0;
      }
    }
  }
  if (FAILED(result)) data[0] = 0;
  return result;
}

HRESULT RegistrySetString(HKEY key, LPCWSTR subKey, LPCWSTR valueName, LPCWSTR data) {
  if (data == nullptr) return E_INVALIDARG;
  DWORD size = DWORD((wcslen(data) + 1) * sizeof(wchar_t));
  return SetValue(key, subKey, valueName, REG_SZ, reinterpret_cast<const BYTE*>(data), size);
}

HRESULT RegistrySetDWORD(HKEY key, LPCWSTR subKey, LPCWSTR valueName, DWORD data) {
  return SetValue(key, subKey, valueName, REG_DWORD, reinterpret_cast<const BYTE*>(&data), sizeof data);
}
