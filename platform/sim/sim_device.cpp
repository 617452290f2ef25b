// Screen, stylus, module path, special folders, message boxes and pauses of
// the simulated device, answered from device.ini and written to the trace;
// its clock is the host's.
#include "platform/sim/sim_platform.h"

#include "platform/common/wide_text.h"
#include "platform/common/text_decode.h"
#include "platform/sim/sim_device_state.h"
#include "platform/common/trace_text.h"

#include "platform/sim/sim_file_time.h"

#include <ctime>
#include <string>

namespace {

const char* FolderKey(int folder) {
  switch (folder) {
    case CSIDL_PROGRAM_FILES: return "ProgramFiles";
    case CSIDL_WINDOWS: return "Windows";
    case CSIDL_MYMUSIC: return "MyMusic";
    case CSIDL_MYVIDEO: return "MyVideo";
    case CSIDL_MYPICTURES: return "MyPictures";
    default: return nullptr;
  }
}

constexpr size_t kMaxPath = 260;

}  // namespace

// [Screen] Width and Height; a device.ini without them has a 480x800 screen.
int GetSystemMetrics(int index) {
  if (index == SM_CXSCREEN) return SimSettingInt("Screen", "Width", 480);
  if (index == SM_CYSCREEN) return SimSettingInt("Screen", "Height", 800);
  return 0;
}

// [Stylus] X and Y: where the next tap lands.
BOOL GetCursorPos(LPPOINT point) {
  if (point == nullptr || SimShouldFail(SimFault::GetCursorPos)) return FALSE;
  point->x = SimSettingInt("Stylus", "X", 0);
  point->y = SimSettingInt("Stylus", "Y", 0);
  return TRUE;
}

// [Program] <program name>: the module path of the running program. As on Windows: the length copied without the terminator; a path that does
// not fit is cut, terminated, and the capacity is returned; 0 on failure.
DWORD GetModuleFileNameW(HMODULE, LPWSTR fileName, DWORD capacity) {
  if (fileName == nullptr || capacity == 0 || SimShouldFail(SimFault::GetModuleFileNameW)) return 0;
  std::wstring path = DecodeUtf8(SimSetting("Program", SimProgramName()));
  if (path.empty()) return 0;
  CopyText(fileName, capacity, path.c_str());
  return path.size() < capacity ? DWORD(path.size()) : capacity;
}

// [Folders] ProgramFiles, Windows, MyMusic, MyVideo, MyPictures. A folder the
// device lacks (or one longer than MAX_PATH) fails and leaves path untouched.
BOOL SHGetSpecialFolderPathW(HWND, LPWSTR path, int folder, BOOL) {
  const char* key = FolderKey(folder);
  if (path == nullptr || key == nullptr || SimShouldFail(SimFault::SHGetSpecialFolderPathW)) return FALSE;
  std::wstring value = DecodeUtf8(SimSetting("Folders", key));
  if (value.empty() || value.size() >= kMaxPath) return FALSE;
  CopyText(path, kMaxPath, value.c_str());
  return TRUE;
}

// Answered with OK at once.
int MessageBoxW(HWND, LPCWSTR text, LPCWSTR caption, UINT type) {
  SimTrace("message-box " + TraceQuote(text) + " " + TraceQuote(caption) + " " + std::to_string(type));
  return IDOK;
}

// Recorded, not waited for: runs stay fast and the trace shows the pauses.
void Sleep(DWORD milliseconds) { SimTrace("sleep " + std::to_string(milliseconds)); }

void GetSystemTime(LPSYSTEMTIME time) {
  if (time == nullptr) return;
  struct timespec now = {};
  clock_gettime(CLOCK_REALTIME, &now);
  struct tm parts = {};
  gmtime_r(&now.tv_sec, &parts);
  time->wYear = WORD(parts.tm_year + 1900);
  time->wMonth = WORD(parts.tm_mon + 1);
  time->wDayOfWeek = WORD(parts.tm_wday);
  time->wDay = WORD(parts.tm_mday);
  time->wHour = WORD(parts.tm_hour);
  time->wMinute = WORD(parts.tm_min);
  time->wSecond = WORD(parts.tm_sec);
  time->wMilliseconds = WORD(now.tv_nsec / 1000000);
}

namespace {

int DaysInMonth(int year, int month) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

}  // namespace

// Fails, as on Windows, for a field out of its range; wDayOfWeek is ignored.
BOOL SystemTimeToFileTime(const SYSTEMTIME* time, LPFILETIME fileTime) {
  if (time == nullptr || fileTime == nullptr) return FALSE;
  if (time->wYear < 1601 || time->wYear > 30827 || time->wMonth < 1 || time->wMonth > 12 ||
      time->wDay < 1 || time->wDay > DaysInMonth(time->wYear, time->wMonth) || time->wHour > 23 ||
      time->wMinute > 59 || time->wSecond > 59 || time->wMilliseconds > 999) {
    return FALSE;
  }
  struct tm parts = {};
  parts.tm_year = time->wYear - 1900;
  parts.tm_mon = time->wMonth - 1;
  parts.tm_mday = time->wDay;
  parts.tm_hour = time->wHour;
  parts.tm_min = time->wMinute;
  parts.tm_sec = time->wSecond;
  struct timespec moment = {};
  moment.tv_sec = timegm(&parts);
  moment.tv_nsec = long(time->wMilliseconds) * 1000000;
  SimToFileTime(moment, fileTime);
  return TRUE;
}
