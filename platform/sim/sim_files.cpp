// Files of the simulated device: device paths map into the state folder's
// fs/ (SimMapPath). CreateFileW opens existing files for reading only, which
// is all the system asks of it; the byte streams of device_files.h do the
// reading and writing. Every open, move and removal keeps Windows' sharing
// rules (sim_file_sharing.h): the streams share reading and writing, as the
// Windows C run time's do, and CreateFileW shares what its share mode says.
#include "platform/sim/sim_platform.h"

#include "platform/device_files.h"
#include "platform/sim/sim_device_state.h"
#include "platform/sim/sim_file_sharing.h"
#include "platform/sim/sim_file_time.h"
#include "platform/common/trace_text.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <map>
#include <mutex>
#include <random>
#include <string>

namespace {

std::map<uintptr_t, int>& OpenFiles() {
  static std::map<uintptr_t, int> files;
  return files;
}

std::mutex& OpenFilesMutex() {
  static std::mutex mutex;
  return mutex;
}

bool IsDirectory(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The phone's file system (as Windows') stores no name that holds a control
// character or one of < > : " | ? *: a path with such a name names no file.
bool FollowsTheNameRules(const wchar_t* devicePath) {
  for (const wchar_t* c = devicePath; *c != L'\0'; ++c) {
    if (*c < 0x20 || std::wcschr(L"<>:\"|?*", *c) != nullptr) return false;
  }
  return true;
}

bool MapForUse(const wchar_t* devicePath, std::string* hostPath) {
  return devicePath != nullptr && devicePath[0] != 0 && FollowsTheNameRules(devicePath) &&
         SimMapPath(devicePath, hostPath);
}

}  // namespace

// Only OPEN_EXISTING with read access is supported; every other request, a
// folder, and a missing file give INVALID_HANDLE_VALUE.
// A file that an earlier open does not share fails (a sharing violation).
HANDLE CreateFileW(LPCWSTR path, DWORD access, DWORD shareMode, LPSECURITY_ATTRIBUTES, DWORD creation,
                   DWORD, HANDLE) {
  if (SimShouldFail(SimFault::CreateFileW)) return INVALID_HANDLE_VALUE;
  if (creation != OPEN_EXISTING || (access & GENERIC_WRITE) != 0) return INVALID_HANDLE_VALUE;
  std::string host;
  if (!MapForUse(path, &host) || IsDirectory(host)) return INVALID_HANDLE_VALUE;
  int fd = open(host.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return INVALID_HANDLE_VALUE;
  {
    SimSharingLock sharing;
    const unsigned wanted = (access & GENERIC_READ) != 0 ? kShareRead : 0;
    if (!SimClaimAccess(fd, wanted, shareMode & (kShareRead | kShareWrite | kShareDelete))) {
      close(fd);
      return INVALID_HANDLE_VALUE;
    }
  }
  std::lock_guard<std::mutex> guard(OpenFilesMutex());
  static uintptr_t next = 0x2000;
  next += 4;
  OpenFiles()[next] = fd;
  return reinterpret_cast<HANDLE>(next);
}

// The host file's times in 100 ns units since 1601; Linux keeps no creation
// time, so the last-write time stands in for it.
BOOL GetFileTime(HANDLE file, LPFILETIME creation, LPFILETIME lastAccess, LPFILETIME lastWrite) {
  std::lock_guard<std::mutex> guard(OpenFilesMutex());
  auto found = OpenFiles().find(reinterpret_cast<uintptr_t>(file));
  if (found == OpenFiles().end() || SimShouldFail(SimFault::GetFileTime)) return FALSE;
  struct stat info;
  if (fstat(found->second, &info) != 0) return FALSE;
  SimToFileTime(info.st_mtim, creation);
  SimToFileTime(info.st_atim, lastAccess);
  SimToFileTime(info.st_mtim, lastWrite);
  return TRUE;
}

LONG CompareFileTime(const FILETIME* a, const FILETIME* b) {
  if (a == nullptr || b == nullptr) return 0;
  uint64_t x = uint64_t(a->dwHighDateTime) << 32 | a->dwLowDateTime;
  uint64_t y = uint64_t(b->dwHighDateTime) << 32 | b->dwLowDateTime;
  return x < y ? -1 : (x > y ? 1 : 0);
}

BOOL CloseHandle(HANDLE handle) {
  std::lock_guard<std::mutex> guard(OpenFilesMutex());
  auto found = OpenFiles().find(reinterpret_cast<uintptr_t>(handle));
  if (found == OpenFiles().end()) return FALSE;
  close(found->second);
  OpenFiles().erase(found);
  return TRUE;
}

// "rb", "wb" or "ab" only. Folders are not created: a missing folder fails as
// on the device. As on Windows, a file is cut for writing only once the
// sharing rules let it be opened; "ab" keeps it and appends. Opening for
// writing is an effect and goes to the trace.
FILE* OpenDeviceFile(const wchar_t* path, const char* mode) {
  if (mode == nullptr || (strcmp(mode, "rb") != 0 && strcmp(mode, "wb") != 0 && strcmp(mode, "ab") != 0)) {
    return nullptr;
  }
  if (SimShouldFail(SimFault::OpenDeviceFile)) return nullptr;
  std::string host;
  if (!MapForUse(path, &host) || IsDirectory(host)) return nullptr;
  const bool writing = mode[0] != 'r';
  const bool appending = mode[0] == 'a';
  // Read access too when writing: the sharing claims are read locks.
  int fd = writing ? open(host.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | (appending ? O_APPEND : 0), 0666)
                   : open(host.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  {
    SimSharingLock sharing;
    if (!SimClaimAccess(fd, writing ? kShareWrite : kShareRead, kShareRead | kShareWrite)) {
      close(fd);
      return nullptr;
    }
  }
  FILE* file = (!writing || appending || ftruncate(fd, 0) == 0) ? fdopen(fd, mode) : nullptr;
  if (file == nullptr) {
    close(fd);
    return nullptr;
  }
  if (writing) SimTrace("file-write " + TraceQuote(path));
  return file;
}

// Fails, as on Windows, while an open of either file does not share delete
// access.
bool ReplaceDeviceFile(const wchar_t* source, const wchar_t* target) {
  if (SimShouldFail(SimFault::ReplaceDeviceFile)) return false;
  std::string from, to;
  if (!MapForUse(source, &from) || !MapForUse(target, &to) || IsDirectory(to)) return false;
  SimSharingLock sharing;
  if (!SimMayDelete(from) || !SimMayDelete(to)) return false;
  if (rename(from.c_str(), to.c_str()) != 0) return false;
  SimTrace("file-write " + TraceQuote(target));
  return true;
}

bool RemoveDeviceFile(const wchar_t* path) {
  if (SimShouldFail(SimFault::RemoveDeviceFile)) return false;
  std::string host;
  if (!MapForUse(path, &host) || IsDirectory(host)) return false;
  SimSharingLock sharing;
  return SimMayDelete(host) && unlink(host.c_str()) == 0;
}

unsigned TemporaryNameBits() {
  static std::random_device random;
  return static_cast<unsigned>(random());
}
