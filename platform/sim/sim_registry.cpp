// The registry of the simulated device, kept in registry.reg of the state
// folder (format in reg_file.h). The file is read and parsed once per process
// and again only when it changed on disk (another run wrote it): a reader
// takes a shared lock and compares the file's identity, size and times with
// those it read. A change takes the exclusive lock, brings the document up to
// date, applies the change and, when the file's content changes, replaces the
// file atomically, so parallel runs lose nothing. Each replacement gets a
// modification time later than the file it replaces, so a replaced file never
// looks like one read before.
// A profile with a syntax error is reported once on stderr, never rewritten,
// and every call then fails as if the key were missing. A key path or value
// name that the file cannot hold (a line break, a NUL, a lone surrogate) is
// refused by the call that would write it.
#include "platform/sim/sim_platform.h"

#include "platform/common/text_decode.h"
#include "platform/sim/reg_file.h"
#include "platform/sim/sim_registry.h"
#include "platform/sim/sim_device_state.h"
#include "platform/common/trace_text.h"
#include "platform/sim/whole_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

// Key paths as written in trace lines: as they are, or in trace quoting when
// they hold a control character, so that every line stays one line.
std::string TracePath(const OpenKey& key) {
  std::string path = key.path.empty() ? ShortRoot(key.root) : ShortRoot(key.root) + "\\" + EncodeUtf8(key.path);
  for (unsigned char c : path) {
    if (c < 0x20 || c == 0x7F) return TraceQuote(path);
  }
  return path;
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

// What identifies one version of the file on disk.
struct FileStamp {
  bool exists = false;
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  timespec modified = {0, 0};
  timespec changed = {0, 0};

  bool operator==(const FileStamp& other) const {
    return exists == other.exists && device == other.device && inode == other.inode && size == other.size &&
           modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec &&
           changed.tv_sec == other.changed.tv_sec && changed.tv_nsec == other.changed.tv_nsec;
  }
};

FileStamp StampOf(const struct stat& info) {
  FileStamp stamp;
  stamp.exists = true;
  stamp.device = info.st_dev;
  stamp.inode = info.st_ino;
  stamp.size = info.st_size;
  stamp.modified = info.st_mtim;
  stamp.changed = info.st_ctim;
  return stamp;
}

FileStamp StampOfPath(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 ? StampOf(info) : FileStamp();
}

// The document as last read or written by this process.
struct Profile {
  std::string path;  // of the file it was read from; empty before the first read
  FileStamp stamp;
  bool broken = false;
  RegDocument doc;
};

// Never destroyed: a process that ends does not free what the system takes
// back anyway.
Profile& Cached() {
  static Profile* profile = new Profile;
  return *profile;
}

// Reads and parses the file into the cache (under the lock, so that the
// stamp is the one of the bytes read); a missing file is an empty registry.
void ReadProfile(Profile* profile) {
  profile->path = ProfilePath();
  profile->broken = false;
  profile->doc = RegDocument();
  profile->stamp = StampOfPath(profile->path);
  std::string bytes;
  if (!ReadWholeFile(profile->path, &bytes, kMaxTextFileBytes)) return;
  RegParseError error;
  if (ParseRegBytes(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), &profile->doc, &error))
    return;
  profile->broken = true;
  ReportBrokenProfile(error);
}

// The registry document, up to date with the file; null (reported) for a
// broken profile or a device that is not open. Call it under a WholeFileLock.
RegDocument* CurrentProfile() {
  if (!SimDeviceIsOpen()) return nullptr;
  Profile& profile = Cached();
  if (profile.path != ProfilePath() || !(StampOfPath(ProfilePath()) == profile.stamp)) ReadProfile(&profile);
  return profile.broken ? nullptr : &profile.doc;
}

// Removes temporary files that writers of this profile left when they were
// killed; called under the exclusive lock, while no other writer has one.
void SweepTemporaryFiles() {
  std::string folder = SimStateFolder();
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return;
  const std::string prefix = "registry.reg.tmp.";
  while (dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name.compare(0, prefix.size(), prefix) == 0) unlink((folder + "/" + name).c_str());
  }
  closedir(dir);
}

// Gives the file just written a modification time later than that of the
// file it replaced, so that no run mistakes it for the one it read before.
bool MoveTimePast(const std::string& path, const FileStamp& replaced) {
  FileStamp written = StampOfPath(path);
  if (!replaced.exists || written.modified.tv_sec > replaced.modified.tv_sec ||
      (written.modified.tv_sec == replaced.modified.tv_sec && written.modified.tv_nsec > replaced.modified.tv_nsec))
    return true;
  timespec later = replaced.modified;
  if (++later.tv_nsec >= 1000000000) later = timespec{later.tv_sec + 1, 0};
  timespec times[2] = {later, later};
  return utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
}

// Writes the cached document to the file, under the exclusive lock.
bool StoreProfile() {
  Profile& profile = Cached();
  SweepTemporaryFiles();
  if (!ReplaceWholeFile(ProfilePath(), SerializeReg(profile.doc))) {
    profile.path.clear();  // the cached document holds a change the file lacks
    return false;
  }
  if (MoveTimePast(ProfilePath(), profile.stamp))
    profile.stamp = StampOfPath(ProfilePath());
  else
    profile.path.clear();  // read again next time
  return true;
}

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
  {
    WholeFileLock lock(ProfilePath(), WholeFileLock::kShared);
    RegDocument* doc = CurrentProfile();
    if (doc == nullptr || !RegKeyExists(*doc, FullPath(key))) return ERROR_FILE_NOT_FOUND;
  }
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
  if (!RegNameIsWritable(key.path)) return kErrorBadPathname;
  bool created = false;
  {
    WholeFileLock lock(ProfilePath(), WholeFileLock::kExclusive);
    RegDocument* doc = CurrentProfile();
    if (doc == nullptr) return ERROR_FILE_NOT_FOUND;
    if (!RegKeyExists(*doc, FullPath(key))) {
      EnsureRegKey(*doc, FullPath(key));
      if (!StoreProfile()) return ERROR_ACCESS_DENIED;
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
  std::vector<unsigned char> bytes;
  uint32_t valueType = 0;
  {
    WholeFileLock lock(ProfilePath(), WholeFileLock::kShared);
    RegDocument* doc = CurrentProfile();
    RegKey* section = doc != nullptr ? FindRegKey(*doc, FullPath(key)) : nullptr;
    RegValue* value = section != nullptr ? FindRegValue(*section, valueName != nullptr ? valueName : L"") : nullptr;
    if (value == nullptr) return ERROR_FILE_NOT_FOUND;
    bytes = RegValueBytes(*value);
    valueType = value->type;
  }
  if (type != nullptr) *type = valueType;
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
  if (!RegNameIsWritable(name)) return kErrorInvalidParameter;
  RegValue value = MakeRegValue(name, type, data, dataSize);
  {
    WholeFileLock lock(ProfilePath(), WholeFileLock::kExclusive);
    RegDocument* doc = CurrentProfile();
    if (doc == nullptr) return ERROR_FILE_NOT_FOUND;
    if (!RegKeyExists(*doc, FullPath(key))) return ERROR_FILE_NOT_FOUND;  // deleted meanwhile
    RegKey& section = EnsureRegKey(*doc, FullPath(key));
    RegValue* old = FindRegValue(section, name);
    bool same = old != nullptr && old->type == value.type && RegValueBytes(*old) == RegValueBytes(value);
    if (!same) {
      SetRegValue(section, value);
      if (!StoreProfile()) return ERROR_ACCESS_DENIED;
    }
  }
  SimTrace("reg-write " + TracePath(key) + " " + TraceQuote(valueName) + " " + TraceValue(value));
  return ERROR_SUCCESS;
}

LSTATUS RegCloseKey(HKEY key) {
  if (PredefinedRoot(key) != nullptr) return ERROR_SUCCESS;
  return Handles().erase(reinterpret_cast<uintptr_t>(key)) == 1 ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

bool SimReadRegistry(const std::function<void(const RegDocument&)>& read) {
  WholeFileLock lock(ProfilePath(), WholeFileLock::kShared);
  RegDocument* doc = CurrentProfile();
  if (doc == nullptr) return false;
  read(*doc);
  return true;
}

bool SimChangeRegistry(const std::function<bool(RegDocument&)>& change) {
  WholeFileLock lock(ProfilePath(), WholeFileLock::kExclusive);
  RegDocument* doc = CurrentProfile();
  if (doc == nullptr) return false;
  if (!change(*doc)) return true;
  return StoreProfile();
}
