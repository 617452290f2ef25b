// The registry of the simulated device, kept in registry.reg of the state
// folder (format in reg_file.h). The file is read once per process and again
// only when it changed on disk (another run wrote it): a reader takes a
// shared lock and compares the file's identity, size and times with those it
// read. Lookups go through the profile's snapshot (reg_snapshot.h), kept
// beside it in registry.reg.snapshot: a run whose profile is the one the
// snapshot was made from does not parse it; otherwise the profile is parsed
// and its snapshot kept for the next run. A change takes the exclusive lock,
// brings the document up to date (parsing it if need be), applies the change
// and, when the file's content changes, replaces the file atomically, so
// parallel runs lose nothing, and keeps the snapshot of what it wrote. Each
// replacement gets a modification time later than the file it replaces, so a
// replaced file never looks like one read before. A process that holds the
// file (SimDeviceHold) takes no lock per call and compares the file once per
// hold; a change is still written at once.
// A profile with a syntax error is reported once on stderr, never rewritten,
// and every call then fails as if the key were missing. A key path or value
// name that the file cannot hold (a line break, a NUL, a lone surrogate) is
// refused by the call that would write it.
#include "platform/sim/sim_platform.h"

#include "platform/common/text_decode.h"
#include "platform/sim/reg_file.h"
#include "platform/sim/reg_snapshot.h"
#include "platform/sim/sim_registry.h"
#include "platform/sim/sim_device_state.h"
#include "platform/common/trace_text.h"
#include "platform/sim/whole_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <vector>
#include <string>

namespace {

constexpr LSTATUS kErrorInvalidParameter = 87;
constexpr LSTATUS kErrorBadPathname = 161;

// A key as the program named it: the long root name, then the path below
// the root as the program spelled it.
struct OpenKey {
  std::wstring full;
  size_t rootLength = 0;
  REGSAM access = 0;

  std::wstring Root() const { return full.substr(0, rootLength); }
  std::wstring Path() const { return full.size() > rootLength ? full.substr(rootLength + 1) : std::wstring(); }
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


// Key paths as written in trace lines: as they are, or in trace quoting when
// they hold a control character, so that every line stays one line.
std::string TracePath(const OpenKey& key) {
  const std::wstring below = key.Path();
  std::string path = below.empty() ? ShortRoot(key.Root()) : ShortRoot(key.Root()) + "\\" + EncodeUtf8(below);
  for (unsigned char c : path) {
    if (c < 0x20 || c == 0x7F) return TraceQuote(path);
  }
  return path;
}

// The key a handle stands for (predefined roots have full access); null for
// no key.
const OpenKey* LookUp(HKEY key) {
  if (const wchar_t* root = PredefinedRoot(key)) {
    static const std::vector<OpenKey>* roots = new std::vector<OpenKey>{
        {L"HKEY_LOCAL_MACHINE", 18, KEY_ALL_ACCESS},
        {L"HKEY_CURRENT_USER", 17, KEY_ALL_ACCESS},
        {L"HKEY_CLASSES_ROOT", 17, KEY_ALL_ACCESS},
        {L"HKEY_USERS", 10, KEY_ALL_ACCESS}};
    for (const OpenKey& open : *roots) {
      if (open.full == root) return &open;
    }
  }
  auto found = Handles().find(reinterpret_cast<uintptr_t>(key));
  return found == Handles().end() ? nullptr : &found->second;
}

// parent + subKey; a trailing backslash is dropped, empty name parts refused.
LSTATUS Resolve(HKEY parent, LPCWSTR subKey, REGSAM access, OpenKey* out) {
  const OpenKey* base = LookUp(parent);
  if (base == nullptr) return ERROR_INVALID_HANDLE;
  *out = *base;
  out->access = access;
  std::wstring_view sub = subKey != nullptr ? subKey : L"";
  if (!sub.empty() && sub.back() == L'\\') sub.remove_suffix(1);
  if (sub.empty()) return ERROR_SUCCESS;
  if (sub[0] == L'\\' || sub.find(L"\\\\") != std::wstring_view::npos || sub.back() == L'\\')
    return kErrorBadPathname;
  out->full += L'\\';
  out->full += sub;
  return ERROR_SUCCESS;
}

HKEY NewHandle(OpenKey&& key) {
  static uintptr_t next = 0x1000;
  next += 4;
  Handles()[next] = std::move(key);
  return reinterpret_cast<HKEY>(next);
}

// The profile's path in the open device's state folder (made once per
// folder, as every call needs it).
const std::string& ProfilePath() {
  static std::string* folder = new std::string;
  static std::string* path = new std::string;
  if (path->empty() || *folder != SimStateFolder()) {
    *folder = SimStateFolder();
    *path = *folder + "/registry.reg";
  }
  return *path;
}

// A snapshot holds the profile, the folded names and the data: a few times
// the profile at most.
constexpr size_t kMaxSnapshotBytes = 8 * kMaxTextFileBytes;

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

// The profile as last read or written by this process: lookups go through
// its snapshot, and the document is parsed only when a change needs it.
struct Profile {
  std::string path;  // of the file it was read from; empty before the first read
  FileStamp stamp;
  bool broken = false;
  RegSnapshot snapshot;
  bool parsed = false;  // doc holds what the snapshot's profile bytes say
  RegDocument doc;
  unsigned long checkedUnder = 0;  // the hold of the file under which stamp was last compared
};

// Never destroyed: a process that ends does not free what the system takes
// back anyway.
Profile& Cached() {
  static Profile* profile = new Profile;
  return *profile;
}

std::string SnapshotPath() { return ProfilePath() + ".snapshot"; }

// Keeps the snapshot on disk for the next run. Written in place: every run
// that writes it at the same time (all under the shared lock, all having read
// the same profile) writes the same bytes, and a reader that meets a mix, or a
// file a crash left in part, tells it by the snapshot's checksum and parses
// the profile. It is only a saving: when it cannot be written, the next run
// parses the profile.
void SaveSnapshot(const Profile& profile) { OverwriteWholeFile(SnapshotPath(), profile.snapshot.Bytes()); }

// Parses the profile bytes into the cached document; false (reported) when
// the profile is refused.
bool ParseProfile(Profile* profile, std::string_view bytes) {
  RegParseError error;
  profile->parsed = ParseRegBytes(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                                  &profile->doc, &error);
  if (!profile->parsed) {
    profile->broken = true;
    profile->snapshot.Clear();
    ReportBrokenProfile(error);
  }
  return profile->parsed;
}

// Reads the file into the cache (under the lock, so that the stamp is the one
// of the bytes read): the snapshot kept on disk when it was made from exactly
// these bytes, else the bytes parsed and a new snapshot made and kept. A
// missing file is an empty registry.
void ReadProfile(Profile* profile) {
  profile->path = ProfilePath();
  profile->broken = false;
  profile->parsed = false;
  profile->doc = RegDocument();
  profile->stamp = StampOfPath(profile->path);
  WholeFileBytes read, kept;
  if (!ReadWholeFile(profile->path, &read, kMaxTextFileBytes)) {
    profile->parsed = true;
    profile->snapshot.Load(RegSnapshot::Build(profile->doc, std::string_view()), std::string_view());
    return;
  }
  const std::string_view bytes(reinterpret_cast<const char*>(read.data.get()), read.size);
  if (ReadWholeFile(SnapshotPath(), &kept, kMaxSnapshotBytes) && profile->snapshot.Load(std::move(kept), bytes))
    return;
  if (!ParseProfile(profile, bytes)) return;
  profile->snapshot.Load(RegSnapshot::Build(profile->doc, bytes), bytes);
  SaveSnapshot(*profile);
}

// The registry, up to date with the file; null (reported) for a broken
// profile or a device that is not open. Call it under a WholeFileLock.
// While this process holds the file (WholeFileHold), no other one changes
// it: the file is compared with the one read once under each hold.
const RegSnapshot* CurrentProfile() {
  if (!SimDeviceIsOpen()) return nullptr;
  Profile& profile = Cached();
  const std::string& path = ProfilePath();
  const unsigned long hold = WholeFileHoldNumber(path);
  const bool checked = hold != 0 && profile.checkedUnder == hold && profile.path == path;
  if (!checked && (profile.path != path || !(StampOfPath(path) == profile.stamp))) ReadProfile(&profile);
  profile.checkedUnder = hold;
  return profile.broken ? nullptr : &profile.snapshot;
}

// The document of the current profile, for a change or a tool; null as for
// CurrentProfile.
RegDocument* CurrentDocument() {
  if (CurrentProfile() == nullptr) return nullptr;
  Profile& profile = Cached();
  if (!profile.parsed && !ParseProfile(&profile, profile.snapshot.ProfileBytes())) return nullptr;
  return &profile.doc;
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

// Writes the cached document to the file, under the exclusive lock, and
// keeps the snapshot of what it wrote.
bool StoreProfile() {
  Profile& profile = Cached();
  SweepTemporaryFiles();
  const std::string bytes = SerializeReg(profile.doc);
  if (!ReplaceWholeFile(ProfilePath(), bytes)) {
    profile.path.clear();  // the cached document holds a change the file lacks
    return false;
  }
  if (MoveTimePast(ProfilePath(), profile.stamp))
    profile.stamp = StampOfPath(ProfilePath());
  else
    profile.path.clear();  // read again next time
  profile.snapshot.Load(RegSnapshot::Build(profile.doc, bytes), bytes);
  SaveSnapshot(profile);
  return true;
}

// True when the key already holds the value with this type and these bytes.
bool HoldsValue(const RegSnapshot& registry, const std::wstring& keyPath, const RegValue& value) {
  RegSnapshot::Value held;
  if (!registry.FindValue(keyPath, value.name, &held) || held.type != value.type) return false;
  const std::vector<unsigned char> bytes = RegValueBytes(value);
  return held.size == bytes.size() && (bytes.empty() || memcmp(held.data, bytes.data(), bytes.size()) == 0);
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
    const RegSnapshot* registry = CurrentProfile();
    if (registry == nullptr || !registry->KeyExists(key.full)) return ERROR_FILE_NOT_FOUND;
  }
  *result = NewHandle(std::move(key));
  return ERROR_SUCCESS;
}

LSTATUS RegCreateKeyExW(HKEY root, LPCWSTR subKey, DWORD, LPWSTR, DWORD, REGSAM access,
                        LPSECURITY_ATTRIBUTES, PHKEY result, LPDWORD disposition) {
  if (result == nullptr) return kErrorInvalidParameter;
  if (SimShouldFail(SimFault::RegCreateKeyExW)) return ERROR_ACCESS_DENIED;
  OpenKey key;
  LSTATUS status = Resolve(root, subKey, access, &key);
  if (status != ERROR_SUCCESS) return status;
  if (!RegNameIsWritable(key.Path())) return kErrorBadPathname;
  bool created = false;
  {
    WholeFileLock lock(ProfilePath(), WholeFileLock::kExclusive);
    const RegSnapshot* registry = CurrentProfile();
    if (registry == nullptr) return ERROR_FILE_NOT_FOUND;
    if (!registry->KeyExists(key.full)) {
      RegDocument* doc = CurrentDocument();
      if (doc == nullptr) return ERROR_FILE_NOT_FOUND;
      EnsureRegKey(*doc, key.full);
      if (!StoreProfile()) return ERROR_ACCESS_DENIED;
      created = true;
    }
  }
  if (created) SimTrace("reg-create " + TracePath(key));
  if (disposition != nullptr) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
  *result = NewHandle(std::move(key));
  return ERROR_SUCCESS;
}

LSTATUS RegQueryValueExW(HKEY handle, LPCWSTR valueName, LPDWORD, LPDWORD type, LPBYTE data,
                         LPDWORD dataSize) {
  if (data != nullptr && dataSize == nullptr) return kErrorInvalidParameter;
  const OpenKey* found = LookUp(handle);
  if (found == nullptr) return ERROR_INVALID_HANDLE;
  const OpenKey& key = *found;
  if (SimShouldFail(SimFault::RegQueryValueExW)) return ERROR_ACCESS_DENIED;
  if ((key.access & KEY_QUERY_VALUE) == 0) return ERROR_ACCESS_DENIED;
  WholeFileLock lock(ProfilePath(), WholeFileLock::kShared);
  const RegSnapshot* registry = CurrentProfile();
  RegSnapshot::Value value;
  if (registry == nullptr || !registry->FindValue(key.full, valueName != nullptr ? valueName : L"", &value))
    return ERROR_FILE_NOT_FOUND;
  if (type != nullptr) *type = value.type;
  if (dataSize == nullptr) return ERROR_SUCCESS;
  DWORD capacity = *dataSize;
  *dataSize = DWORD(value.size);
  if (data == nullptr) return ERROR_SUCCESS;
  if (capacity < value.size) return ERROR_MORE_DATA;
  if (value.size > 0) memcpy(data, value.data, value.size);
  return ERROR_SUCCESS;
}

LSTATUS RegSetValueExW(HKEY handle, LPCWSTR valueName, DWORD, DWORD type, const BYTE* data,
                       DWORD dataSize) {
  if (data == nullptr && dataSize != 0) return kErrorInvalidParameter;
  const OpenKey* found = LookUp(handle);
  if (found == nullptr) return ERROR_INVALID_HANDLE;
  const OpenKey& key = *found;
  if (SimShouldFail(SimFault::RegSetValueExW)) return ERROR_ACCESS_DENIED;
  if ((key.access & KEY_SET_VALUE) == 0) return ERROR_ACCESS_DENIED;
  std::wstring name = valueName != nullptr ? valueName : L"";
  if (!RegNameIsWritable(name)) return kErrorInvalidParameter;
  RegValue value = MakeRegValue(name, type, data, dataSize);
  {
    WholeFileLock lock(ProfilePath(), WholeFileLock::kExclusive);
    const RegSnapshot* registry = CurrentProfile();
    if (registry == nullptr) return ERROR_FILE_NOT_FOUND;
    if (!registry->KeyExists(key.full)) return ERROR_FILE_NOT_FOUND;  // deleted meanwhile
    if (!HoldsValue(*registry, key.full, value)) {
      RegDocument* doc = CurrentDocument();
      if (doc == nullptr) return ERROR_FILE_NOT_FOUND;
      SetRegValue(EnsureRegKey(*doc, key.full), value);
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

int SimOpenRegistryKeys() { return int(Handles().size()); }

bool SimReadRegistry(const std::function<void(const RegDocument&)>& read) {
  WholeFileLock lock(ProfilePath(), WholeFileLock::kShared);
  const RegDocument* doc = CurrentDocument();
  if (doc == nullptr) return false;
  read(*doc);
  return true;
}

bool SimChangeRegistry(const std::function<bool(RegDocument&)>& change) {
  WholeFileLock lock(ProfilePath(), WholeFileLock::kExclusive);
  RegDocument* doc = CurrentDocument();
  if (doc == nullptr) return false;
  if (!change(*doc)) return true;
  return StoreProfile();
}
