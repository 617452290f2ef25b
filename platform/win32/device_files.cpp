// Device file calls on Windows: the C run time's wide-path streams, and a
// move that replaces its target in one step.
// rand_s: the C run time's cryptographic random numbers (msvcrt.dll).
#define _CRT_RAND_S
#include <stdlib.h>

#include "platform/device_files.h"

#include <windows.h>

#include <cstring>

FILE* OpenDeviceFile(const wchar_t* path, const char* mode) {
  if (path == nullptr || mode == nullptr) return nullptr;
  const wchar_t* wideMode = nullptr;
  if (strcmp(mode, "rb") == 0) wideMode = L"rb";
  if (strcmp(mode, "wb") == 0) wideMode = L"wb";
  if (strcmp(mode, "ab") == 0) wideMode = L"ab";
  if (wideMode == nullptr) return nullptr;
  return _wfopen(path, wideMode);
}

// Desktop Windows replaces with MoveFileExW; Windows CE would use
// DeleteAndRenameFile for the same job.
bool ReplaceDeviceFile(const wchar_t* source, const wchar_t* target) {
  if (source == nullptr || target == nullptr) return false;
  return MoveFileExW(source, target, MOVEFILE_REPLACE_EXISTING) != 0;
}

bool RemoveDeviceFile(const wchar_t* path) { return path != nullptr && DeleteFileW(path) != 0; }

unsigned TemporaryNameBits() {
  unsigned bits = 0;
  if (rand_s(&bits) != 0) bits = GetTickCount() ^ (GetCurrentProcessId() << 16);
  return bits;
}
