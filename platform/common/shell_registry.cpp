// The Windows Mobile shell's registry helpers, which desktop Windows lacks,
// written on the registry calls as the device has them. Both bindings share
// this file: the Windows build runs it on the real registry, the host build on
// the simulated one. Capacities count characters; a string that does not fit,
// or a value that is not a REG_SZ, fails and leaves "". Success is S_OK.
#include "platform/platform.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {

constexpr HRESULT kInvalidArgument = HRESULT(0x80070057u);  // E_INVALIDARG

HRESULT FromStatus(LSTATUS status) {
  return status == ERROR_SUCCESS ? S_OK : HRESULT(0x80070000u | (uint32_t(status) & 0xFFFFu));
}

bool HasSubKey(LPCWSTR subKey) { return subKey != nullptr && subKey[0] != 0; }

// Sets a value in key, or in subKey below it (created when missing).
HRESULT SetValue(HKEY key, LPCWSTR subKey, LPCWSTR valueName, DWORD type, const BYTE* data, DWORD size) {
  HKEY target = key;
  if (HasSubKey(subKey)) {
    LSTATUS status = RegCreateKeyExW(key, subKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE,
                                     nullptr, &target, nullptr);
    if (status != ERROR_SUCCESS) return FromStatus(status);
  }
  LSTATUS status = RegSetValueExW(target, valueName, 0, type, data, size);
  if (target != key) RegCloseKey(target);
  return FromStatus(status);
}

}  // namespace

HRESULT RegistryGetString(HKEY root, LPCWSTR subKey, LPCWSTR valueName, LPWSTR data, UINT capacity) {
  if (data == nullptr || capacity == 0) return kInvalidArgument;
  data[0] = 0;
  HKEY key = root;
  if (HasSubKey(subKey)) {
    LSTATUS status = RegOpenKeyExW(root, subKey, 0, KEY_READ, &key);
    if (status != ERROR_SUCCESS) return FromStatus(status);
  }
  DWORD type = 0, size = 0;
  LSTATUS status = RegQueryValueExW(key, valueName, nullptr, &type, nullptr, &size);
  std::vector<BYTE> bytes(size);
  if (status == ERROR_SUCCESS && type == REG_SZ)
    status = RegQueryValueExW(key, valueName, nullptr, &type, bytes.data(), &size);
  if (key != root) RegCloseKey(key);
  if (status != ERROR_SUCCESS) return FromStatus(status);
  if (type != REG_SZ) return E_FAIL;
  std::wstring text;
  for (size_t i = 0; i + 1 < size; i += 2) {
    wchar_t unit = wchar_t(bytes[i] | bytes[i + 1] << 8);
    if (unit == 0) break;
    text.push_back(unit);
  }
  if (text.size() + 1 > capacity) return E_FAIL;
  for (size_t i = 0; i < text.size(); ++i) data[i] = text[i];
  data[text.size()] = 0;
  return S_OK;
}

HRESULT RegistrySetString(HKEY key, LPCWSTR subKey, LPCWSTR valueName, LPCWSTR data) {
  if (data == nullptr) return kInvalidArgument;
  std::vector<BYTE> bytes;
  for (const wchar_t* p = data;; ++p) {
    unsigned unit = unsigned(*p) & 0xFFFF;
    bytes.push_back(BYTE(unit & 0xFF));
    bytes.push_back(BYTE(unit >> 8));
    if (*p == 0) break;
  }
  return SetValue(key, subKey, valueName, REG_SZ, bytes.data(), DWORD(bytes.size()));
}

HRESULT RegistrySetDWORD(HKEY key, LPCWSTR subKey, LPCWSTR valueName, DWORD data) {
  BYTE bytes[4] = {BYTE(data), BYTE(data >> 8), BYTE(data >> 16), BYTE(data >> 24)};
  return SetValue(key, subKey, valueName, REG_DWORD, bytes, 4);
}
