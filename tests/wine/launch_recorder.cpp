// A program for the shell to launch in Wine scenarios: it appends one line
//   launched "<its module path>" "<its whole command line>"
// to the log named by the environment variable ORVA_LAUNCH_LOG (a Windows
// path), or to C:\orva-launch.log, and exits with code 0. The scenario runner
// copies it to wherever a scenario's action launches a program.
#include <windows.h>

#include "tests/wine/helper_log.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int) {
  wchar_t module[MAX_PATH + 1] = {};
  GetModuleFileNameW(nullptr, module, MAX_PATH);
  wchar_t logPath[MAX_PATH + 1] = {};
  DWORD got = GetEnvironmentVariableW(L"ORVA_LAUNCH_LOG", logPath, MAX_PATH);
  if (got == 0 || got >= MAX_PATH) lstrcpyW(logPath, L"C:\\orva-launch.log");
  HelperAppendLine(logPath, "launched " + TraceQuote(module) + " " + TraceQuote(GetCommandLineW()));
  return 0;
}
