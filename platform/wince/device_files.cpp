// Device file calls on the phone: byte streams over the file system's own
// handles (file_streams.cpp), and the replacement of a file in one call.
#include "platform/device_files.h"

#include "platform/wince/file_streams.h"
#include "platform/wince/wince_platform.h"

FILE* OpenDeviceFile(const wchar_t* path, const char* mode) {
  if (path == nullptr || mode == nullptr) return nullptr;
  return OpenFileStream(path, mode);
}

// Windows CE has no MoveFileExW. DeleteAndRenameFile removes the old file and
// gives the new one its name in one call of the file system; it needs an old
// file, so a first cache is moved into place with MoveFileW, which refuses to
// overwrite: a target that exists is never deleted apart from the rename.
// A power cut during the call leaves the old cache or the new one, or, where
// the file system deletes and renames in two updates (a FAT card), the
// temporary file and no cache: the next tap rebuilds the cache and a later
// rebuild sweeps the temporary file. The temporary file is on the medium
// before the rename (its stream flushes when closed), so a cache that exists
// is whole.
bool ReplaceDeviceFile(const wchar_t* source, const wchar_t* target) {
  if (source == nullptr || target == nullptr) return false;
  if (DeleteAndRenameFile(target, source)) return true;
  return MoveFileW(source, target) != 0;
}

bool RemoveDeviceFile(const wchar_t* path) { return path != nullptr && DeleteFileW(path) != 0; }

unsigned TemporaryNameBits() {
  unsigned bits = 0;
  if (!CeGenRandom(sizeof bits, reinterpret_cast<PBYTE>(&bits))) bits = GetTickCount();
  return bits;
}
