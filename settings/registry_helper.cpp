// The registry helper: short-lived keys, plain results.
#include "settings/registry_helper.h"

// The buffer must hold at least one character, since its first and last slots are written whatever
// happens. The opened key is only a probe: it is closed at once, and the value is then read by
// root and path.
void RegistryHelper::ReadInto(HKEY root, const wchar_t* path, const wchar_t* valueName,
                              wchar_t* result, size_t capacity) {
  result[0] = L'\0';
  HKEY key = nullptr;
  if (RegOpenKeyExW(root, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return;
  RegCloseKey(key);
  if (RegistryGetString(root, path, valueName, result, static_cast<UINT>(capacity)) != S_OK) {
    result[0] = L'\0';  // a failed read never leaves partial text
  }
  result[capacity - 1] = L'\0';
}

const wchar_t* RegistryHelper::ReadString(HKEY root, const wchar_t* path,
                                          const wchar_t* valueName) {
  ReadInto(root, path, valueName, result_, kRegistryResult);
  return result_;
}

const wchar_t* RegistryHelper::ReadLongString(HKEY root, const wchar_t* path,
                                              const wchar_t* valueName) {
  // Only the first call allocates; later ones find the size already right, so an earlier result
  // pointer stays valid but shows the new text.
  longResult_.resize(kLongRegistryResult);
  ReadInto(root, path, valueName, longResult_.data(), longResult_.size());
  return longResult_.data();
}

namespace {

// Creates (or opens) the key for all access; null when that fails.
HKEY CreateKey(HKEY root, const wchar_t* path) {
  HKEY key = nullptr;
  DWORD disposition = 0;
  // Opens an existing key or creates a missing one; on success the caller owns the handle and must
  // close it.
  if (RegCreateKeyExW(root, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                      &key, &disposition) != ERROR_SUCCESS) {
    return nullptr;
  }
  return key;
}

}  // namespace

bool RegistryHelper::WriteString(HKEY root, const wchar_t* path, const wchar_t* valueName,
                                 const wchar_t* text) {
  HKEY key = CreateKey(root, path);
  if (key == nullptr) return false;
  // The null subkey puts the value directly in the opened key. The result is held so that the key
  // is closed on success and failure alike.
  const HRESULT written = RegistrySetString(key, nullptr, valueName, text);
  RegCloseKey(key);
  return written == S_OK;
}

bool RegistryHelper::WriteDword(HKEY root, const wchar_t* path, const wchar_t* valueName,
                                uint32_t number) {
  HKEY key = CreateKey(root, path);
  if (key == nullptr) return false;
  const HRESULT written = RegistrySetDWORD(key, nullptr, valueName, number);
  RegCloseKey(key);
  // Only S_OK counts as written.
  return written == S_OK;
}
