// The Windows CE binding: our own declarations of the functions the system
// calls on the phone, with their documented names and signatures (those the
// simulated device offers too in platform/winapi/winapi_calls.h). Each one is
// imported from the DLL that platform/wince/imports.txt names for it
// (coredll.dll for nearly all; aygshell.dll for the Windows Mobile shell), by
// name, or by ordinal where the DLL exports it so. Nothing on the phone is
// bound at run time.
#ifndef ORVA_PLATFORM_WINCE_WINCE_PLATFORM_H
#define ORVA_PLATFORM_WINCE_WINCE_PLATFORM_H

#include "platform/wince/wince_types.h"
#include "platform/winapi/winapi_calls.h"

// The phone's own calls, beside those of platform/winapi/winapi_calls.h.
extern "C" {

// ---- Files -----------------------------------------------------------------

BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD bytes, LPDWORD read, LPVOID overlapped);
BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD bytes, LPDWORD written, LPVOID overlapped);
DWORD SetFilePointer(HANDLE file, LONG distance, PLONG distanceHigh, DWORD method);
BOOL FlushFileBuffers(HANDLE file);
BOOL DeleteFileW(LPCWSTR path);
BOOL MoveFileW(LPCWSTR existing, LPCWSTR renamed);
// Windows CE's replacement of one file by another: `target` is deleted and
// `source` takes its name, in one call of the file system.
BOOL DeleteAndRenameFile(LPCWSTR target, LPCWSTR source);

// ---- Process, time, text ---------------------------------------------------

DWORD GetTickCount(void);
BOOL TerminateProcess(HANDLE process, UINT exitCode);
// Random bytes from the system's source (Windows CE 5.0 and later).
BOOL CeGenRandom(DWORD length, PBYTE buffer);

// Windows CE's GetCurrentProcess is no export but a constant handle that
// always means the calling process.
inline HANDLE GetCurrentProcess(void) { return reinterpret_cast<HANDLE>(static_cast<uintptr_t>(0x42)); }

int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR text, int bytes, LPWSTR wide, int capacity);
int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR wide, int count, LPSTR text, int capacity,
                        LPCSTR defaultChar, BOOL* usedDefault);

// ---- C run time (coredll) --------------------------------------------------

int _vsnwprintf(wchar_t* buffer, size_t count, const wchar_t* format, __builtin_va_list args);

}  // extern "C"

#endif
