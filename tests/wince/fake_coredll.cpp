#include "tests/wince/fake_coredll.h"

#include "platform/wince/wince_platform.h"

#include <string.h>

#include <algorithm>

// The test runs the image's exit functions in the middle of its run, and its
// constructors a second time (a DLL's load): a static object of its own that
// those destroyed, or that a second run registered again without building it
// anew (one the compiler initialises as a constant), would be freed twice.
// So the fake's state lives on the heap and is never destroyed.
FakeCoredll& gFake = *new FakeCoredll();

namespace {

struct OpenFile {
  std::wstring path;
  size_t position;
};

std::map<HANDLE, OpenFile>& gHandles = *new std::map<HANDLE, OpenFile>();  // as gFake
uintptr_t gNextHandle = 0x100;

OpenFile* Find(HANDLE handle) {
  auto at = gHandles.find(handle);
  return at == gHandles.end() ? nullptr : &at->second;
}

}  // namespace

extern "C" {

// The phone's wcslen (coredll) for the 2-byte wchar_t: the toolchain's C
// library counts 4-byte units.
size_t wcslen(const wchar_t* text) {
  size_t length = 0;
  while (text[length] != 0) ++length;
  return length;
}

HANDLE CreateFileW(LPCWSTR path, DWORD access, DWORD, LPSECURITY_ATTRIBUTES, DWORD creation, DWORD, HANDLE) {
  gFake.calls.push_back("CreateFileW");
  auto file = gFake.files.find(path);
  if (file == gFake.files.end()) {
    if (creation == OPEN_EXISTING || (access & GENERIC_WRITE) == 0) return INVALID_HANDLE_VALUE;
    file = gFake.files.emplace(path, FakeFile()).first;
  } else if (creation == CREATE_ALWAYS) {
    file->second.bytes.clear();
  }
  ++file->second.openHandles;
  HANDLE handle = reinterpret_cast<HANDLE>(gNextHandle++);
  gHandles[handle] = OpenFile{path, 0};
  return handle;
}

BOOL ReadFile(HANDLE handle, LPVOID buffer, DWORD bytes, LPDWORD read, LPVOID) {
  gFake.calls.push_back("ReadFile");
  OpenFile* open = Find(handle);
  if (open == nullptr) return FALSE;
  const std::string& content = gFake.files[open->path].bytes;
  const size_t count = open->position >= content.size() ? 0 : std::min<size_t>(bytes, content.size() - open->position);
  memcpy(buffer, content.data() + open->position, count);
  open->position += count;
  *read = DWORD(count);
  return TRUE;
}

BOOL WriteFile(HANDLE handle, LPCVOID buffer, DWORD bytes, LPDWORD written, LPVOID) {
  gFake.calls.push_back("WriteFile");
  OpenFile* open = Find(handle);
  if (open == nullptr) return FALSE;
  std::string& content = gFake.files[open->path].bytes;
  if (content.size() < open->position + bytes) content.resize(open->position + bytes);
  memcpy(&content[open->position], buffer, bytes);
  open->position += bytes;
  *written = bytes;
  return TRUE;
}

DWORD SetFilePointer(HANDLE handle, LONG distance, PLONG, DWORD method) {
  gFake.calls.push_back("SetFilePointer");
  OpenFile* open = Find(handle);
  if (open == nullptr) return INVALID_SET_FILE_POINTER;
  long from = 0;
  if (method == FILE_CURRENT) from = long(open->position);
  if (method == FILE_END) from = long(gFake.files[open->path].bytes.size());
  if (from + distance < 0) return INVALID_SET_FILE_POINTER;
  open->position = size_t(from + distance);
  return DWORD(open->position);
}

BOOL FlushFileBuffers(HANDLE handle) {
  gFake.calls.push_back("FlushFileBuffers");
  return Find(handle) != nullptr;
}

BOOL CloseHandle(HANDLE handle) {
  gFake.calls.push_back("CloseHandle");
  OpenFile* open = Find(handle);
  if (open == nullptr) return FALSE;
  --gFake.files[open->path].openHandles;
  gHandles.erase(handle);
  return TRUE;
}

BOOL DeleteFileW(LPCWSTR path) {
  gFake.calls.push_back("DeleteFileW");
  return gFake.files.erase(path) != 0;
}

BOOL MoveFileW(LPCWSTR existing, LPCWSTR renamed) {
  gFake.calls.push_back("MoveFileW");
  if (gFake.files.count(existing) == 0 || gFake.files.count(renamed) != 0) return FALSE;
  gFake.files[renamed] = gFake.files[existing];
  gFake.files.erase(existing);
  return TRUE;
}

BOOL DeleteAndRenameFile(LPCWSTR target, LPCWSTR source) {
  gFake.calls.push_back("DeleteAndRenameFile");
  if (gFake.renameRefused || gFake.files.count(target) == 0 || gFake.files.count(source) == 0) return FALSE;
  gFake.files[target] = gFake.files[source];
  gFake.files.erase(source);
  return TRUE;
}

BOOL CeGenRandom(DWORD length, PBYTE buffer) {
  gFake.calls.push_back("CeGenRandom");
  if (gFake.randomFails) return FALSE;
  for (DWORD i = 0; i < length; ++i) buffer[i] = BYTE(0xA0 + i);
  return TRUE;
}

DWORD GetTickCount(void) { return gFake.tickCount; }

void GetSystemTime(LPSYSTEMTIME time) { *time = SYSTEMTIME{2026, 12, 5, 25, 10, 0, 0, 0}; }

BOOL SystemTimeToFileTime(const SYSTEMTIME*, LPFILETIME fileTime) {
  *fileTime = gFake.now;
  return TRUE;
}

// The search of the files whose names match "<prefix>*<suffix>" (the one
// form the system asks for), in the phone's WIN32_FIND_DATAW.
namespace {
std::vector<std::wstring>& gFound = *new std::vector<std::wstring>();  // as gFake
size_t gNextFound = 0;

BOOL GiveFound(LPWIN32_FIND_DATAW found) {
  if (gNextFound >= gFound.size()) return FALSE;
  const std::wstring& path = gFound[gNextFound++];
  *found = WIN32_FIND_DATAW();
  found->dwFileAttributes = FILE_ATTRIBUTE_NORMAL;
  found->ftLastWriteTime = gFake.files[path].lastWrite;
  found->nFileSizeLow = DWORD(gFake.files[path].bytes.size());
  const std::wstring name = path.substr(path.rfind(L'\\') + 1);
  name.copy(found->cFileName, MAX_PATH - 1);
  return TRUE;
}
}  // namespace

HANDLE FindFirstFileW(LPCWSTR pattern, LPWIN32_FIND_DATAW found) {
  gFake.calls.push_back("FindFirstFileW");
  const std::wstring text = pattern;
  const size_t star = text.find(L'*');
  const std::wstring prefix = text.substr(0, star);
  const std::wstring suffix = star == std::wstring::npos ? L"" : text.substr(star + 1);
  gFound.clear();
  gNextFound = 0;
  for (const auto& file : gFake.files) {
    const std::wstring& path = file.first;
    if (path.size() >= prefix.size() + suffix.size() && path.compare(0, prefix.size(), prefix) == 0 &&
        path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0) {
      gFound.push_back(path);
    }
  }
  return GiveFound(found) ? reinterpret_cast<HANDLE>(uintptr_t(0x7000)) : INVALID_HANDLE_VALUE;
}

BOOL FindNextFileW(HANDLE, LPWIN32_FIND_DATAW found) { return GiveFound(found); }

BOOL FindClose(HANDLE) {
  gFake.calls.push_back("FindClose");
  return TRUE;
}

// coredll's formatter, for the formats FormatText does not write itself:
// recorded, and refused.
int _vsnwprintf(wchar_t*, size_t, const wchar_t*, __builtin_va_list) {
  gFake.calls.push_back("_vsnwprintf");
  return -1;
}

void Sleep(DWORD) { ++gFake.sleeps; }

}  // extern "C"
