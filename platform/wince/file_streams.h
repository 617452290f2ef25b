// The C library's byte streams (fread, fwrite, fseek, ftell, fflush, fclose)
// for the phone build, over the file system's handles: the system opens its
// streams only through OpenDeviceFile, and the phone's own C library is not
// relied on for them. A stream is unbuffered: each fread and fwrite is one
// ReadFile or WriteFile. Only what the system uses is there: binary streams,
// sizes below 2 GB.
#ifndef ORVA_PLATFORM_WINCE_FILE_STREAMS_H
#define ORVA_PLATFORM_WINCE_FILE_STREAMS_H

#include <stdio.h>

// Opens `path` as "rb" (existing file, for reading), "wb" (created or
// truncated, for writing) or "ab" (created when missing; every write at the
// end). Others may read and write the file meanwhile, as with the C
// library's fopen. Null on failure or for another mode.
FILE* OpenFileStream(const wchar_t* path, const char* mode);

#endif
