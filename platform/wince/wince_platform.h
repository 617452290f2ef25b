// The Windows CE binding: our own declarations of the functions the system
// calls on the phone, with their documented names and signatures. Each one is
// imported from the DLL that platform/wince/imports.txt names for it
// (coredll.dll for nearly all; aygshell.dll for the Windows Mobile shell), by
// name, or by ordinal where the DLL exports it so. Nothing on the phone is
// bound at run time.
#ifndef ORVA_PLATFORM_WINCE_WINCE_PLATFORM_H
#define ORVA_PLATFORM_WINCE_WINCE_PLATFORM_H

#include "platform/wince/wince_types.h"

extern "C" {

// ---- Rectangles ------------------------------------------------------------

BOOL SetRect(LPRECT rect, int left, int top, int right, int bottom);
BOOL PtInRect(const RECT* rect, POINT point);
BOOL UnionRect(LPRECT dest, const RECT* a, const RECT* b);
BOOL IsRectEmpty(const RECT* rect);

// ---- Registry --------------------------------------------------------------

LSTATUS RegOpenKeyExW(HKEY root, LPCWSTR subKey, DWORD options, REGSAM access, PHKEY result);
LSTATUS RegCreateKeyExW(HKEY root, LPCWSTR subKey, DWORD reserved, LPWSTR keyClass, DWORD options,
                        REGSAM access, LPSECURITY_ATTRIBUTES security, PHKEY result, LPDWORD disposition);
LSTATUS RegQueryValueExW(HKEY key, LPCWSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data,
                         LPDWORD dataSize);
LSTATUS RegSetValueExW(HKEY key, LPCWSTR valueName, DWORD reserved, DWORD type, const BYTE* data,
                       DWORD dataSize);
LSTATUS RegCloseKey(HKEY key);

// ---- Files -----------------------------------------------------------------

HANDLE CreateFileW(LPCWSTR path, DWORD access, DWORD shareMode, LPSECURITY_ATTRIBUTES security,
                   DWORD creation, DWORD flags, HANDLE templateFile);
BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD bytes, LPDWORD read, LPVOID overlapped);
BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD bytes, LPDWORD written, LPVOID overlapped);
DWORD SetFilePointer(HANDLE file, LONG distance, PLONG distanceHigh, DWORD method);
BOOL FlushFileBuffers(HANDLE file);
BOOL GetFileTime(HANDLE file, LPFILETIME creation, LPFILETIME lastAccess, LPFILETIME lastWrite);
LONG CompareFileTime(const FILETIME* a, const FILETIME* b);
BOOL CloseHandle(HANDLE handle);
BOOL DeleteFileW(LPCWSTR path);
BOOL MoveFileW(LPCWSTR existing, LPCWSTR renamed);
// Windows CE's replacement of one file by another: `target` is deleted and
// `source` takes its name, in one call of the file system.
BOOL DeleteAndRenameFile(LPCWSTR target, LPCWSTR source);
HANDLE FindFirstFileW(LPCWSTR pattern, LPWIN32_FIND_DATAW found);
BOOL FindNextFileW(HANDLE search, LPWIN32_FIND_DATAW found);
BOOL FindClose(HANDLE search);

// ---- Process, module, time -------------------------------------------------

DWORD GetModuleFileNameW(HMODULE module, LPWSTR fileName, DWORD capacity);
void Sleep(DWORD milliseconds);
DWORD GetTickCount(void);
void GetSystemTime(LPSYSTEMTIME time);
BOOL SystemTimeToFileTime(const SYSTEMTIME* time, LPFILETIME fileTime);
BOOL TerminateProcess(HANDLE process, UINT exitCode);
// Random bytes from the system's source (Windows CE 5.0 and later).
BOOL CeGenRandom(DWORD length, PBYTE buffer);

// Windows CE's GetCurrentProcess is no export but a constant handle that
// always means the calling process.
inline HANDLE GetCurrentProcess(void) { return reinterpret_cast<HANDLE>(static_cast<uintptr_t>(0x42)); }

int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR text, int bytes, LPWSTR wide, int capacity);
int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR wide, int count, LPSTR text, int capacity,
                        LPCSTR defaultChar, BOOL* usedDefault);

// ---- Screen, cursor, folders, boxes ----------------------------------------

int GetSystemMetrics(int index);
BOOL GetCursorPos(LPPOINT point);
HCURSOR LoadCursorW(HINSTANCE instance, LPCWSTR name);
HCURSOR SetCursor(HCURSOR cursor);
BOOL SHGetSpecialFolderPath(HWND owner, LPWSTR path, int folder, BOOL create);
int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);

// ---- Windows and messages --------------------------------------------------

BOOL EnumWindows(WNDENUMPROC callback, LPARAM param);
HWND GetWindow(HWND window, UINT command);
int GetClassNameW(HWND window, LPWSTR className, int capacity);
HWND FindWindowW(LPCWSTR className, LPCWSTR windowName);
// Given a window's handle with its lowest bit set, Windows CE brings the
// window to the front together with the windows it owns.
BOOL SetForegroundWindow(HWND window);
LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase);
BOOL IsWindowVisible(HWND window);
BOOL ScreenToClient(HWND window, LPPOINT point);
HWND WindowFromPoint(POINT point);

// ---- Graphics --------------------------------------------------------------

HDC GetDC(HWND window);
int ReleaseDC(HWND window, HDC dc);
HDC CreateCompatibleDC(HDC dc);
BOOL DeleteDC(HDC dc);
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
BOOL DeleteObject(HGDIOBJ object);
int GetObjectW(HGDIOBJ object, int size, LPVOID buffer);
BOOL DrawEdge(HDC dc, LPRECT rect, UINT edge, UINT flags);
BOOL AlphaBlend(HDC dest, int destX, int destY, int destWidth, int destHeight, HDC source, int srcX,
                int srcY, int srcWidth, int srcHeight, BLENDFUNCTION blend);

// ---- Shell -----------------------------------------------------------------

BOOL ShellExecuteEx(SHELLEXECUTEINFO* info);
// Windows Mobile's picture loader (aygshell): PNG, BMP, JPEG, GIF and the
// other formats the phone's imaging component reads; null on failure.
HBITMAP SHLoadImageFile(LPCWSTR path);
BOOL SHInitExtraControls(void);

// ---- C run time (coredll) --------------------------------------------------

int _vsnwprintf(wchar_t* buffer, size_t count, const wchar_t* format, __builtin_va_list args);

}  // extern "C"

// Windows Mobile registry helpers (platform/common/shell_registry.cpp, the
// same as on the other builds). `capacity` counts characters, terminator
// included. Success is S_OK.
HRESULT RegistryGetString(HKEY root, LPCWSTR subKey, LPCWSTR valueName, LPWSTR data, UINT capacity);
HRESULT RegistrySetString(HKEY key, LPCWSTR subKey, LPCWSTR valueName, LPCWSTR data);
HRESULT RegistrySetDWORD(HKEY key, LPCWSTR subKey, LPCWSTR valueName, DWORD data);

// Each program defines wWinMain; the start-up (platform/wince/startup.cpp)
// calls it with the command line without the program name.
int WINAPI wWinMain(HINSTANCE instance, HINSTANCE previous, LPWSTR commandLine, int show);

#endif
