// Declarations of the Win32 / Windows CE subset that the system uses, for the
// simulated device of the host build. Names, types and constant values are
// those of the Win32 API; only the calls the system makes are here.
//
// Wide texts are wchar_t arrays holding UTF-16 code units, one unit per
// wchar_t, on every build (wchar_t is 32 bits on Linux).
//
// Each group of calls is implemented in its own file of platform/sim:
//   sim_rect.cpp      rectangles
//   sim_registry.cpp  registry, kept in the device's registry.reg
//   sim_device.cpp    screen, cursor, module path, special folders, message box,
//                     Sleep, the clock
//   sim_files.cpp     files and file times, with Windows' sharing rules
//   sim_find_files.cpp  FindFirstFileW / FindNextFileW
//   sim_windows.cpp   windows and messages, the simulated home screen
//   sim_gdi.cpp       device contexts and drawing
//   sim_shell.cpp     ShellExecuteEx, SHLoadImageFile, cursors
//   sim_shell_controls.cpp  SHInitExtraControls
#ifndef ORVA_PLATFORM_SIM_SIM_PLATFORM_H
#define ORVA_PLATFORM_SIM_SIM_PLATFORM_H

#include <cstdint>
#include <cwchar>

// ---- Basic types -----------------------------------------------------------

typedef int BOOL;
typedef unsigned char BYTE;
typedef uint16_t WORD;
typedef uint32_t DWORD;
typedef int32_t LONG;
typedef uint32_t UINT;
typedef int INT;
typedef wchar_t WCHAR;
typedef wchar_t* LPWSTR;
typedef const wchar_t* LPCWSTR;
typedef void* LPVOID;
typedef const void* LPCVOID;
typedef BYTE* LPBYTE;
typedef const BYTE* LPCBYTE;
typedef DWORD* LPDWORD;
typedef LONG LSTATUS;
typedef LONG HRESULT;
typedef intptr_t LRESULT;
typedef uintptr_t WPARAM;
typedef intptr_t LPARAM;
typedef DWORD REGSAM;
typedef DWORD COLORREF;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

#define WINAPI
#define CALLBACK

// Handles are opaque pointers; the simulator hands out small numbers.
typedef struct SimHandle_* HANDLE;
typedef struct SimWnd_* HWND;
typedef struct SimDc_* HDC;
typedef struct SimGdiObj_* HGDIOBJ;
typedef HGDIOBJ HBITMAP;
typedef struct SimCursor_* HCURSOR;
typedef struct SimInstance_* HINSTANCE;
typedef struct SimKey_* HKEY;
typedef HKEY* PHKEY;
typedef HINSTANCE HMODULE;

struct RECT {
  LONG left;
  LONG top;
  LONG right;
  LONG bottom;
};
typedef RECT* LPRECT;
typedef const RECT* LPCRECT;

struct POINT {
  LONG x;
  LONG y;
};
typedef POINT* LPPOINT;

struct FILETIME {
  DWORD dwLowDateTime;
  DWORD dwHighDateTime;
};
typedef FILETIME* LPFILETIME;

struct SECURITY_ATTRIBUTES;
typedef SECURITY_ATTRIBUTES* LPSECURITY_ATTRIBUTES;

// ---- Status codes ----------------------------------------------------------

#define ERROR_SUCCESS 0L
#define ERROR_FILE_NOT_FOUND 2L
#define ERROR_ACCESS_DENIED 5L
#define ERROR_INVALID_HANDLE 6L
#define ERROR_MORE_DATA 234L
#define S_OK ((HRESULT)0)
#define E_FAIL ((HRESULT)0x80004005)
#define E_OUTOFMEMORY ((HRESULT)0x8007000E)
#define SUCCEEDED(hr) (((HRESULT)(hr)) >= 0)
#define FAILED(hr) (((HRESULT)(hr)) < 0)

// ---- Rectangles (sim_rect.cpp) ---------------------------------------------

BOOL SetRect(LPRECT rect, int left, int top, int right, int bottom);
BOOL PtInRect(const RECT* rect, POINT point);
BOOL UnionRect(LPRECT dest, const RECT* a, const RECT* b);
BOOL IsRectEmpty(const RECT* rect);

// ---- Registry (sim_registry.cpp) -------------------------------------------

#define HKEY_CLASSES_ROOT ((HKEY)(uintptr_t)0x80000000u)
#define HKEY_CURRENT_USER ((HKEY)(uintptr_t)0x80000001u)
#define HKEY_LOCAL_MACHINE ((HKEY)(uintptr_t)0x80000002u)
#define HKEY_USERS ((HKEY)(uintptr_t)0x80000003u)

#define KEY_QUERY_VALUE 0x0001
#define KEY_SET_VALUE 0x0002
#define KEY_CREATE_SUB_KEY 0x0004
#define KEY_ENUMERATE_SUB_KEYS 0x0008
#define KEY_NOTIFY 0x0010
#define KEY_CREATE_LINK 0x0020
#define KEY_READ 0x20019
#define KEY_WRITE 0x20006
#define KEY_ALL_ACCESS 0xF003F

#define REG_NONE 0
#define REG_SZ 1
#define REG_EXPAND_SZ 2
#define REG_BINARY 3
#define REG_DWORD 4
#define REG_MULTI_SZ 7
#define REG_QWORD 11

#define REG_OPTION_NON_VOLATILE 0x00000000
#define REG_CREATED_NEW_KEY 0x00000001
#define REG_OPENED_EXISTING_KEY 0x00000002

LSTATUS RegOpenKeyExW(HKEY root, LPCWSTR subKey, DWORD options, REGSAM access, PHKEY result);
LSTATUS RegCreateKeyExW(HKEY root, LPCWSTR subKey, DWORD reserved, LPWSTR keyClass, DWORD options,
                        REGSAM access, LPSECURITY_ATTRIBUTES security, PHKEY result,
                        LPDWORD disposition);
// REG_SZ data is returned as UTF-16LE bytes with a terminating zero unit, as on
// Windows; REG_DWORD as 4 little-endian bytes. RegSetValueExW takes them the
// same way (2 bytes per unit, never sizeof(wchar_t)).
LSTATUS RegQueryValueExW(HKEY key, LPCWSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data,
                         LPDWORD dataSize);
LSTATUS RegSetValueExW(HKEY key, LPCWSTR valueName, DWORD reserved, DWORD type, const BYTE* data,
                       DWORD dataSize);
LSTATUS RegCloseKey(HKEY key);

// Windows Mobile shell registry helpers (platform/common/shell_registry.cpp,
// shared with the Windows build). `capacity` counts characters,
// terminator included; the value must be a string that fits.
HRESULT RegistryGetString(HKEY root, LPCWSTR subKey, LPCWSTR valueName, LPWSTR data, UINT capacity);
HRESULT RegistrySetString(HKEY key, LPCWSTR subKey, LPCWSTR valueName, LPCWSTR data);
HRESULT RegistrySetDWORD(HKEY key, LPCWSTR subKey, LPCWSTR valueName, DWORD data);

// ---- Files (sim_files.cpp) -------------------------------------------------

#define INVALID_HANDLE_VALUE ((HANDLE)(intptr_t)-1)
#define GENERIC_READ 0x80000000u
#define GENERIC_WRITE 0x40000000u
#define CREATE_NEW 1
#define CREATE_ALWAYS 2
#define OPEN_EXISTING 3
#define OPEN_ALWAYS 4
#define FILE_ATTRIBUTE_NORMAL 0x00000080
#define FILE_SHARE_READ 0x00000001
#define FILE_SHARE_WRITE 0x00000002
#define FILE_SHARE_DELETE 0x00000004

HANDLE CreateFileW(LPCWSTR path, DWORD access, DWORD shareMode, LPSECURITY_ATTRIBUTES security,
                   DWORD creation, DWORD flags, HANDLE templateFile);
BOOL GetFileTime(HANDLE file, LPFILETIME creation, LPFILETIME lastAccess, LPFILETIME lastWrite);
LONG CompareFileTime(const FILETIME* a, const FILETIME* b);
BOOL CloseHandle(HANDLE handle);

#define MAX_PATH 260
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010

struct WIN32_FIND_DATAW {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
  DWORD dwReserved0;
  DWORD dwReserved1;
  WCHAR cFileName[MAX_PATH];
  WCHAR cAlternateFileName[14];
};
typedef WIN32_FIND_DATAW* LPWIN32_FIND_DATAW;

// The files of one folder whose names match the last part of `pattern`
// ("*" any run of characters, "?" any one; letter case ignored, as the
// device's names are). cFileName is the name alone, without the folder.
HANDLE FindFirstFileW(LPCWSTR pattern, LPWIN32_FIND_DATAW found);
BOOL FindNextFileW(HANDLE search, LPWIN32_FIND_DATAW found);
BOOL FindClose(HANDLE search);

// ---- Device: screen, cursor, module, folders, boxes (sim_device.cpp) --------

#define SM_CXSCREEN 0
#define SM_CYSCREEN 1
int GetSystemMetrics(int index);

BOOL GetCursorPos(LPPOINT point);
DWORD GetModuleFileNameW(HMODULE module, LPWSTR fileName, DWORD capacity);
void Sleep(DWORD milliseconds);

struct SYSTEMTIME {
  WORD wYear;
  WORD wMonth;
  WORD wDayOfWeek;
  WORD wDay;
  WORD wHour;
  WORD wMinute;
  WORD wSecond;
  WORD wMilliseconds;
};
typedef SYSTEMTIME* LPSYSTEMTIME;

// The host's clock, in UTC, as the device's.
void GetSystemTime(LPSYSTEMTIME time);
BOOL SystemTimeToFileTime(const SYSTEMTIME* time, LPFILETIME fileTime);

#define CSIDL_MYMUSIC 0x000d
#define CSIDL_MYVIDEO 0x000e
#define CSIDL_WINDOWS 0x0024
#define CSIDL_PROGRAM_FILES 0x0026
#define CSIDL_MYPICTURES 0x0027
BOOL SHGetSpecialFolderPathW(HWND owner, LPWSTR path, int folder, BOOL create);
#define SHGetSpecialFolderPath SHGetSpecialFolderPathW

#define MB_OK 0x00000000u
#define IDOK 1
int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);

// ---- Windows and messages (sim_windows.cpp) --------------------------------

#define WM_SETREDRAW 0x000B
#define WM_WININICHANGE 0x001A
#define WM_KEYDOWN 0x0100
#define WM_KEYUP 0x0101
#define WM_HIBERNATE 0x03FF
#define VK_LEFT 0x25
#define VK_UP 0x26
#define VK_RIGHT 0x27
#define VK_DOWN 0x28
#define HWND_BROADCAST ((HWND)(uintptr_t)0xFFFF)
#define GW_HWNDNEXT 2
#define GW_CHILD 5

typedef BOOL (*WNDENUMPROC)(HWND window, LPARAM param);

BOOL EnumWindows(WNDENUMPROC callback, LPARAM param);
HWND GetWindow(HWND window, UINT command);
int GetClassNameW(HWND window, LPWSTR className, int capacity);
HWND FindWindowW(LPCWSTR className, LPCWSTR windowName);
BOOL SetForegroundWindow(HWND window);
LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase);
BOOL IsWindowVisible(HWND window);
BOOL ScreenToClient(HWND window, LPPOINT point);
HWND WindowFromPoint(POINT point);

// ---- Graphics (sim_gdi.cpp) ------------------------------------------------

struct BITMAP {
  LONG bmType;
  LONG bmWidth;
  LONG bmHeight;
  LONG bmWidthBytes;
  WORD bmPlanes;
  WORD bmBitsPixel;
  LPVOID bmBits;
};

struct BLENDFUNCTION {
  BYTE BlendOp;
  BYTE BlendFlags;
  BYTE SourceConstantAlpha;
  BYTE AlphaFormat;
};

#define AC_SRC_OVER 0x00
#define BDR_RAISEDOUTER 0x0001
#define BDR_SUNKENOUTER 0x0002
#define BDR_RAISEDINNER 0x0004
#define BDR_SUNKENINNER 0x0008
#define BF_LEFT 0x0001
#define BF_TOP 0x0002
#define BF_RIGHT 0x0004
#define BF_BOTTOM 0x0008
#define BF_RECT (BF_LEFT | BF_TOP | BF_RIGHT | BF_BOTTOM)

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

// ---- Shell and cursors (sim_shell.cpp) -------------------------------------

struct SHELLEXECUTEINFOW {
  DWORD cbSize;
  DWORD fMask;  // ULONG: 32 bits, as on Windows
  HWND hwnd;
  LPCWSTR lpVerb;
  LPCWSTR lpFile;
  LPCWSTR lpParameters;
  LPCWSTR lpDirectory;
  int nShow;
  HINSTANCE hInstApp;
  void* lpIDList;
  LPCWSTR lpClass;
  HKEY hkeyClass;
  DWORD dwHotKey;
  HANDLE hIcon;
  HANDLE hProcess;
};
typedef SHELLEXECUTEINFOW SHELLEXECUTEINFO;
BOOL ShellExecuteExW(SHELLEXECUTEINFOW* info);
#define ShellExecuteEx ShellExecuteExW

// Loads a picture file (PNG, BMP, JPEG, GIF) as a bitmap; null on failure.
HBITMAP SHLoadImageFile(LPCWSTR path);
BOOL SHInitExtraControls(void);

#define IDC_ARROW ((LPCWSTR)(uintptr_t)32512)
#define IDC_WAIT ((LPCWSTR)(uintptr_t)32514)
HCURSOR LoadCursorW(HINSTANCE instance, LPCWSTR name);
HCURSOR SetCursor(HCURSOR cursor);

// ---- Process entry (sim_entry.cpp) ----------------------------------------

// Each program defines wWinMain, as on the device. On the host build the
// simulator's main() opens the device named by the ORVA_DEVICE environment
// variable, joins its own arguments into the command line (without the
// program name, as the device hands it over) and calls wWinMain.
int WINAPI wWinMain(HINSTANCE instance, HINSTANCE previous, LPWSTR commandLine, int show);

#endif
