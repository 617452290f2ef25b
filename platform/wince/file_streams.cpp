/*
 * Implements the C byte stream calls directly on Windows CE file handles. OpenFileStream allocates
 * a small record and hands it out as a FILE*; the other functions cast it back, and fclose frees
 * it. The file position lives in the handle alone, so reads, writes and seeks share it.
 */
#include "platform/wince/file_streams.h"

#include "platform/wince/wince_platform.h"

#include <stdlib.h>
#include <string.h>

namespace {

struct FileStream {
  HANDLE handle;
  bool writing;
  bool appending;
};

// Valid only for pointers that OpenFileStream returned; a FILE* from elsewhere, such as stdout,
// has another layout.
FileStream* StreamOf(FILE* file) { return reinterpret_cast<FileStream*>(file); }

}  // namespace

FILE* OpenFileStream(const wchar_t* path, const char* mode) {
  DWORD access = GENERIC_WRITE;
  DWORD creation = 0;
  if (strcmp(mode, "rb") == 0) {
    access = GENERIC_READ;
    creation = OPEN_EXISTING;
  } else if (strcmp(mode, "wb") == 0) {
    creation = CREATE_ALWAYS;
  } else if (strcmp(mode, "ab") == 0) {
    creation = OPEN_ALWAYS;
  } else {
    return nullptr;
  }
  // Allocated before the file is opened, so running out of memory cannot leave a file already
  // truncated by "wb".
  FileStream* stream = static_cast<FileStream*>(malloc(sizeof(FileStream)));
  if (stream == nullptr) return nullptr;
  stream->handle = CreateFileW(path, access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, creation,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
  if (stream->handle == INVALID_HANDLE_VALUE) {
    free(stream);
    return nullptr;
  }
  stream->writing = access == GENERIC_WRITE;
  stream->appending = creation == OPEN_ALWAYS;
  return reinterpret_cast<FILE*>(stream);
}

extern "C" {

size_t fread(void* buffer, size_t size, size_t count, FILE* file) {
  FileStream* stream = StreamOf(file);
  if (stream == nullptr || stream->writing || size == 0 || count == 0) return 0;
  // Keeps the product within 31 bits: with size 4, a count of 0x20000000 exceeds 0x1FFFFFFF and is
  // refused.
  if (count > 0x7FFFFFFFu / size) return 0;
  DWORD read = 0;
  if (!ReadFile(stream->handle, buffer, DWORD(size * count), &read, nullptr)) return 0;
  // Counts whole items only: 10 bytes read with size 4 give 2, yet the position has moved by 10.
  return read / size;
}

size_t fwrite(const void* buffer, size_t size, size_t count, FILE* file) {
  FileStream* stream = StreamOf(file);
  if (stream == nullptr || !stream->writing || size == 0 || count == 0) return 0;
  if (count > 0x7FFFFFFFu / size) return 0;
  // Repeated before each write, since fseek or another writer may have changed where the end lies.
  if (stream->appending && SetFilePointer(stream->handle, 0, nullptr, FILE_END) == INVALID_SET_FILE_POINTER) {
    return 0;
  }
  DWORD written = 0;
  if (!WriteFile(stream->handle, buffer, DWORD(size * count), &written, nullptr)) return 0;
  return written / size;
}

int fseek(FILE* file, long offset, int origin) {
  FileStream* stream = StreamOf(file);
  if (stream == nullptr) return -1;
  DWORD method = FILE_BEGIN;
  if (origin == SEEK_CUR) method = FILE_CURRENT;
  if (origin == SEEK_END) method = FILE_END;
  if (origin == SEEK_SET && offset < 0) return -1;
  return SetFilePointer(stream->handle, offset, nullptr, method) == INVALID_SET_FILE_POINTER ? -1 : 0;
}

long ftell(FILE* file) {
  FileStream* stream = StreamOf(file);
  if (stream == nullptr) return -1;
  const DWORD at = SetFilePointer(stream->handle, 0, nullptr, FILE_CURRENT);
  return at == INVALID_SET_FILE_POINTER || at > 0x7FFFFFFFu ? -1 : long(at);
}

// Written bytes are on the medium when fflush or fclose returns.
int fflush(FILE* file) {
  FileStream* stream = StreamOf(file);
  if (stream == nullptr || !stream->writing) return 0;
  return FlushFileBuffers(stream->handle) ? 0 : -1;
}

int fclose(FILE* file) {
  FileStream* stream = StreamOf(file);
  if (stream == nullptr) return -1;
  // Flushing needs the handle still open. A failed flush still closes and frees, so the stream is
  // gone whatever the result.
  const bool flushed = fflush(file) == 0;
  const bool closed = CloseHandle(stream->handle) != 0;
  free(stream);
  return flushed && closed ? 0 : -1;
}

}  // extern "C"
