/*
 * Appends a line to a log with one write, creating the file if needed.
 */
#include "tests/wine/helper_log.h"

#include <windows.h>

#include <cstdio>

bool HelperAppendLine(const wchar_t* path, const std::string& line) {
  // Append-only access puts the write at the file's current end, whoever wrote last.
  HANDLE file = CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  std::string text = line + "\n";
  DWORD written = 0;
  BOOL ok = WriteFile(file, text.data(), DWORD(text.size()), &written, nullptr);
  CloseHandle(file);
  return ok && written == text.size();
}
