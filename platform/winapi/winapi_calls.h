// The Windows API calls that the system makes on the phone and on the
// simulated device alike, declared once with their documented names and
// signatures; each binding implements or imports them (platform/wince,
// platform/sim) and declares beside them the few calls of its own.
//
// A binding whose shell calls carry the W name (the simulated device, like
// desktop Windows) defines SHGetSpecialFolderPath and ShellExecuteEx as
// macros naming them before it includes this header.
#ifndef ORVA_PLATFORM_WINAPI_WINAPI_CALLS_H
#define ORVA_PLATFORM_WINAPI_WINAPI_CALLS_H

#include "platform/winapi/winapi_types.h"

extern "C" {

// ---- Rectangles ------------------------------------------------------------

BOOL SetRect(LPRECT rect, int left, int top, int right, int bottom);
BOOL PtInRect(const RECT* rect, POINT point);
BOOL UnionRect(LPRECT dest, const RECT* a, const RECT* b);
BOOL IsRectEmpty(const RECT* rect);

// ---- Registry --------------------------------------------------------------

LSTATUS RegOpenKeyExW(HKEY root, LPCWSTR subKey, DWORD options, REGSAM access, PHKEY result);
LSTATUS RegCreateKeyExW(HKEY root, LPCWSTR subKey, DWORD reserved, LPWSTR keyClass, DWORD options,
                        REGSAM access, LPSECURITY_ATTRIBUTES security, PHKEY result,
                        LPDWORD disposition);
// REG_SZ data is UTF-16LE bytes with a terminating zero unit; REG_DWORD 4
// little-endian bytes. Both ways, 2 bytes a unit, never sizeof(wchar_t).
LSTATUS RegQueryValueExW(HKEY key, LPCWSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data,
                         LPDWORD dataSize);
LSTATUS RegSetValueExW(HKEY key, LPCWSTR valueName, DWORD reserved, DWORD type, const BYTE* data,
                       DWORD dataSize);
LSTATUS RegCloseKey(HKEY key);

// ---- Files -----------------------------------------------------------------

HANDLE CreateFileW(LPCWSTR path, DWORD access, DWORD shareMode, LPSECURITY_ATTRIBUTES security,
                   DWORD creation, DWORD flags, HANDLE templateFile);
BOOL GetFileTime(HANDLE file, LPFILETIME creation, LPFILETIME lastAccess, LPFILETIME lastWrite);
LONG CompareFileTime(const FILETIME* a, const FILETIME* b);
BOOL CloseHandle(HANDLE handle);

// The files of one folder whose names match the last part of `pattern`
// ("*" any run of characters, "?" any one; letter case ignored, as the
// device's names are). cFileName is the name alone, without the folder.
HANDLE FindFirstFileW(LPCWSTR pattern, LPWIN32_FIND_DATAW found);
BOOL FindNextFileW(HANDLE search, LPWIN32_FIND_DATAW found);
BOOL FindClose(HANDLE search);

// ---- Module and time -------------------------------------------------------

DWORD GetModuleFileNameW(HMODULE module, LPWSTR fileName, DWORD capacity);
void Sleep(DWORD milliseconds);
// The device's clock, in UTC.
void GetSystemTime(LPSYSTEMTIME time);
BOOL SystemTimeToFileTime(const SYSTEMTIME* time, LPFILETIME fileTime);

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
// Windows Mobile's picture loader: PNG, BMP, JPEG, GIF (on the phone, every
// format its imaging component reads); null on failure.
HBITMAP SHLoadImageFile(LPCWSTR path);
BOOL SHInitExtraControls(void);

}  // extern "C"

// Each program defines wWinMain, as on the phone; the binding's start-up
// calls it with the command line without the program name.
int WINAPI wWinMain(HINSTANCE instance, HINSTANCE previous, LPWSTR commandLine, int show);

#endif
