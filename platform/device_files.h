// File calls that the system needs beyond the Win32 subset, with one meaning on
// both builds. Device paths are Windows paths ("\Windows\Layout_480x800.cpr");
// the simulated device maps them into its fs/ folder with letter case ignored.
#ifndef ORVA_PLATFORM_DEVICE_FILES_H
#define ORVA_PLATFORM_DEVICE_FILES_H

#include <cstdio>

// Opens a device file as a byte stream. mode is "rb", "wb" or "ab" (appends,
// creating the file). Returns null when the file cannot be opened.
FILE* OpenDeviceFile(const wchar_t* path, const char* mode);

// Moves `source` over `target`, replacing it in one step, so readers see either
// the old file or the new one whole. Returns false when the move failed (the
// source is then left in place for the caller to remove).
bool ReplaceDeviceFile(const wchar_t* source, const wchar_t* target);

// Removes a device file; false when it could not be removed.
bool RemoveDeviceFile(const wchar_t* path);

// 32 random bits from the platform's source, for names of temporary files
// that other processes writing beside them must not pick too.
unsigned TemporaryNameBits();

#endif
