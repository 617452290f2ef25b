// The temporary files a hotspot cache is written to before it is moved into
// place: "<cache>.<20 hexadecimal digits>.tmp", beside the cache.
#ifndef ORVA_LAYOUTCACHE_CACHE_TEMPORARY_FILES_H
#define ORVA_LAYOUTCACHE_CACHE_TEMPORARY_FILES_H

#include "platform/platform.h"

#include <string>

// A new temporary name for cachePath that no other writer uses at the same
// time: runs of the program are separate processes, so a random part tells
// them apart, and a counter tells apart the writes of one process.
std::wstring TemporaryPathBeside(const wchar_t* cachePath);

// A writer moves its temporary file into place the moment it has written
// it, so one last written this long ago belongs to no live writer: a tap
// killed mid-write (a power cut on a device) left it.
constexpr unsigned kStaleTemporarySeconds = 30;

// A temporary file dated more than this ahead of now was written before the
// device's clock was set back (by the user or a time sync), by a writer long
// gone: a live writer's file is dated by the clock it reads now.
constexpr unsigned kFutureTemporarySeconds = 24 * 60 * 60;

// Removes the temporary files of cachePath (by the name form above, letter
// case ignored) last written at least kStaleTemporarySeconds before `now`,
// or more than kFutureTemporarySeconds after it.
// A writer held still that long between writing and moving, as by a device
// that sleeps mid-tap, only loses its move (its tap then reads the cache
// that was there); Windows refuses to remove a file still open for writing.
void SweepStaleTemporaryFiles(const wchar_t* cachePath, const FILETIME& now);

#endif
