// The registry of the simulated device, kept in registry.reg of the state
// folder (format in reg_file.h). Every call reads the file afresh under a
// shared lock; every change re-reads it under an exclusive lock, applies the
// change and replaces the file atomically, so parallel runs lose nothing.
// A profile with a syntax error is reported once on stderr, never rewritten,
// and every call then fails as if the key were missing.
#include "platform/sim/sim_platform.h"

#include "platform/common/text_decode.h"
#include "platform/sim/reg_file.h"
#include "platform/sim/sim_device_state.h"
#include "platform/common/trace_text.h"
#include "platform/sim/whole_file.h"

#include <cstdio>
#include <map>
#include <set>
#include <vector>
#include <string>

namespace {

constexpr LSTATUS kErrorInvalidParameter = 87;
constexpr LSTATUS kErrorBadPathname = 161;

struct OpenKey {
  std::wstring root;  // long root name
  std::wstring path;  // below the root, as the program spelled it
  REGSAM access = 0;
};

std::map<uintptr_t, OpenKey>& Handles() {
  static std::map<uintptr_t, OpenKey> handles;
  return handles;
}

const wchar_t* PredefinedRoot(HKEY key) {
  if (key == HKEY_LOCAL_MACHINE) return L"HKEY_LOCAL_MACHINE";
  if (key == HKEY_CURRENT_USER) return L"HKEY_CURRENT_USER";
  if (key == HKEY_CLASSES_ROOT) return L"HKEY_CLASSES_ROOT";
  if (key == HKEY_USERS) return L"HKEY_USERS";
  return nullptr;
}

std::string ShortRoot(const std::wstring& root) {
  if (root == L"HKEY_LOCAL_MACHINE") return "HKLM";
  if (root == L"HKEY_CURRENT_USER") return "HKCU";
  if (root == L"HKEY_CLASSES_ROOT") return "HKCR";
  return "HKU";
}

std::wstring FullPath(const OpenKey& key) { return key.path.empty() ? key.root : key.root + L"\\" + key.path; }

std::string TracePath(const OpenKey& key) {
  return key.path.empty() ? ShortRoot(key.root) : ShortRoot(key.root) + "\\" + EncodeUtf8(key.path);
}

// The key a handle stands for (predefined roots have full access).
bool LookUp(HKEY key, OpenKey* out) {
  if (const wchar_t* root = PredefinedRoot(key)) {
    *out = OpenKey{root, std::wstring(), KEY_ALL_ACCESS};
    return true;
  }
  auto found = Handles().find(reinterpret_cast<uintptr_t>(key));
  if (found == Handles().end()) return false;
  *out = found->second;
  return true;
}

// parent + subKey; a trailing backslash is dropped, empty name parts refused.
LSTATUS Resolve(HKEY parent, LPCWSTR subKey, REGSAM access, OpenKey* out) {
  if (!LookUp(parent, out)) return ERROR_INVALID_HANDLE;
  out->access = access;
  std::wstring sub = subKey != nullptr ? subKey : L"";
  if (!sub.empty() && sub.back() == L'\\') sub.pop_back();
  if (sub.empty()) return ERROR_SUCCESS;
  if (sub[0] == L'\\' || sub.find(L"\\\\") != std::wstring::npos || sub.back() == L'\\')
    return kErrorBadPathname;
  out->path = out->path.empty() ? sub : out->path + L"\\" + sub;
  return ERROR_SUCCESS;
}

HKEY NewHandle(const OpenKey& key) {
  static uintptr_t next = 0x1000;
  next += 4;
  Handles()[next] = key;
  return reinterpret_cast<HKEY>(next);
}

std::string ProfilePath() { return SimStateFolder() + "/registry.reg"; }

void ReportBrokenProfile(const RegParseError& error) {
  static std::set<std::string> reported;
  std::string message = ProfilePath();
  if (error.line > 0) message += ":" + std::to_string(error.line);
  message += ": " + error.what;
  if (!reported.insert(message).second) return;
  fprintf(stderr, "%s; the registry profile is refused (no key can be read or written) and is left unchanged\n",
          message.c_str());
}

// Reads registry.reg; a missing file is an empty registry. False (reported)
// for a broken profile or a device that is not open.
bool LoadProfile(RegDocument* doc) {
  *doc = RegDocument();
  if (!SimDeviceIsOpen()) return false;
  std::string bytes;
  if (!ReadWholeFile(ProfilePath(), &bytes, kMaxTextFileBytes)) return true;
  RegParseError error;
  if (ParseRegBytes(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), doc, &error))
    return true;
  ReportBrokenProfile(error);
  return false;
}

bool StoreProfile(const RegDocument& doc) { return ReplaceWholeFile(ProfilePath(), SerializeReg(doc)); }

std::string TraceValue(const RegValue& value) {
  if (value.form == RegValue::kString) return "REG_SZ " + TraceQuote(EncodeUtf8(value.text));
  if (value.form == RegValue::kDword) return "REG_DWORD " + std::to_string(value.number);
  if (value.type == REG_SZ) {  // a string kept as hex data (it holds line breaks)
    const std::vector<unsigned char>& bytes = value.bytes;
    std::wstring text;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) text.push_back(wchar_t(bytes[i] | bytes[i + 1] << 8));
    if (!text.empty() && text.back() == 0) text.pop_back();
    return "REG_SZ " + TraceQuote(EncodeUtf8(text));
  }
  return "type=" + std::to_string(value.type) + " size=" + std::to_string(value.bytes.size());
}

}  // namespace

LSTATUS RegOpenKeyExW(HKEY root, LPCWSTR subKey, DWORD, REGSAM access, PHKEY result) {
  if (result == nullptr) return kErrorInvalidParameter;
  if (SimShouldFail(SimFault::RegOpenKeyExW)) return ERROR_ACCESS_DENIED;
  OpenKey key;
  LSTATUS status = Resolve(root, subKey, access, &key);
  if (status != ERROR_SUCCESS) return status;
  RegDocument doc;
  {
    WholeFileLock lock(ProfilePath(), WholeFileLock::kShared);
    if (!LoadProfile(&doc)) return ERROR_FILE_NOT_FOUND;
  }
  if (!RegKeyExists(doc, FullPath(key))) return ERROR_FILE_NOT_FOUND;
  *result = NewHandle(key);
  return ERROR_SUCCESS;
}

LSTATUS RegCreateKeyExW(HKEY root, LPCWSTR subKey, DWORD, LPWSTR, DWORD, REGSAM access,
                        LPSECURITY_ATTRIBUTES, PHKEY result, LPDWORD disposition) {
  if (result == nullptr) return kErrorInvalidParameter;
  if (SimShouldFail(SimFault::RegCreateKeyExW)) return ERROR_ACCESS_DENIED;
  OpenKey key;
  LSTATUS status = Resolve(root, subKey, access, &key);
  if (status != ERROR_SUCCESS) return status;
  bool created = false;
  {
    WholeFileLock lock(ProfilePath(), WholeFileLock::kExclusive);
    RegDocument doc;
    if (!LoadProfile(&doc)) return ERROR_FILE_NOT_FOUND;
    if (!RegKeyExists(doc, FullPath(key))) {
      EnsureRegKey(doc, FullPath(key));
      if (!StoreProfile(doc)) return ERROR_ACCESS_DENIED;
      created = true;
    }
  }
  if (created) SimTrace("reg-create " + TracePath(key));
  if (disposition != nullptr) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
  *result = NewHandle(key);
  return ERROR_SUCCESS;
}

LSTATUS RegQueryValueExW(HKEY handle, LPCWSTR valueName, LPDWORD, LPDWORD type, LPBYTE data,
                         LPDWORD dataSize) {
  if (data != nullptr && dataSize == nullptr) return kErrorInvalidParameter;
  OpenKey key;
  if (!LookUp(handle, &key)) return ERROR_INVALID_HANDLE;
  if (SimShouldFail(SimFault::RegQueryValueExW)) return ERROR_ACCESS_DENIED;
  if ((key.access & KEY_QUERY_VALUE) == 0) return ERROR_ACCESS_DENIED;
  RegDocument doc;
  {
    WholeFileLock lock(ProfilePath(), WholeFileLock::kShared);
    if (!LoadProfile(&doc)) return ERROR_FILE_NOT_FOUND;
  }
  RegKey* section = FindRegKey(doc, FullPath(key));
  RegValue* value = section != nullptr ? FindRegValue(*section, valueName != nullptr ? valueName : L"") : nullptr;
  if (value == nullptr) return ERROR_FILE_NOT_FOUND;
  std::vector<unsigned char> bytes = RegValueBytes(*value);
  if (type != nullptr) *type = value->type;
  if (dataSize == nullptr) return ERROR_SUCCESS;
  DWORD capacity = *dataSize;
  *dataSize = DWORD(bytes.size());
  if (data == nullptr) return ERROR_SUCCESS;
  if (capacity < bytes.size()) return ERROR_MORE_DATA;
  for (size_t i = 0; i < bytes.size(); ++i) data[i] = bytes[i];
  return ERROR_SUCCESS;
}

LSTATUS RegSetValueExW(HKEY handle, LPCWSTR valueName, DWORD, DWORD type, const BYTE* data,
                       DWORD dataSize) {
  if (data == nullptr && dataSize != 0) return kErrorInvalidParameter;
  OpenKey key;
  if (!LookUp(handle, &key)) return ERROR_INVALID_HANDLE;
  if (SimShouldFail(SimFault::RegSetValueExW)) return ERROR_ACCESS_DENIED;
  if ((key.access & KEY_SET_VALUE) == 0) return ERROR_ACCESS_DENIED;
  std::wstring name = valueName != nullptr ? valueName : L"";
  RegValue value = MakeRegValue(name, type, data, dataSize);
  {
    WholeFileLock lock(ProfilePath(), WholeFileLock::kExclusive);
    RegDocument doc;
    if (!LoadProfile(&doc)) return ERROR_FILE_NOT_FOUND;
    if (!RegKeyExists(doc, FullPath(key))) return ERROR_FILE_NOT_FOUND;  // deleted meanwhile
    SetRegValue(EnsureRegKey(doc, FullPath(key)), value);
    if (!StoreProfile(doc)) return ERROR_ACCESS_DENIED;
  }
  SimTrace("reg-write " + TracePath(key) + " " + TraceQuote(valueName) + " " + TraceValue(value));
  return ERROR_SUCCESS;
}

LSTATUS RegCloseKey(HKEY key) {
  if (PredefinedRoot(key) != nullptr) return ERROR_SUCCESS;
  return Handles().erase(reinterpret_cast<uintptr_t>(key)) == 1 ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}
