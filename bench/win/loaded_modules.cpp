// loaded_modules FOLDER X,Y PROGRAM "COMMAND": runs the program once as a
// debuggee (cursor at X,Y, current folder FOLDER) and prints the file name
// of every DLL it loads, one a line, lower case, in load order.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

namespace {

// Gets the name from the open file handle and keeps what follows the last slash, in lower case: a
// path ending in \system32\KERNEL32.dll gives kernel32.dll. A null handle or a failed query gives
// "?", so the module still has its line.
std::wstring FileName(HANDLE file) {
  wchar_t path[MAX_PATH * 2] = {};
  if (file == nullptr || GetFinalPathNameByHandleW(file, path, MAX_PATH * 2, 0) == 0) return L"?";
  std::wstring name = path;
  const size_t slash = name.find_last_of(L"\\/");
  if (slash != std::wstring::npos) name.erase(0, slash + 1);
  for (wchar_t& c : name) c = towlower(c);
  return name;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 5) {
    fwprintf(stderr, L"usage: loaded_modules FOLDER X,Y PROGRAM COMMAND\n");
    return 2;
  }
  POINT cursor = {0, 0};
  swscanf(argv[2], L"%ld,%ld", &cursor.x, &cursor.y);
  // The cursor is moved before the program starts, so the program finds it there from its first
  // instruction.
  SetCursorPos(cursor.x, cursor.y);
  // The quotes keep a program path with spaces in one argument; the command stays unquoted, so it
  // can split into several.
  std::wstring line = L"\"" + std::wstring(argv[3]) + L"\" " + argv[4];
  // CreateProcessW may write to its command line, so it gets a modifiable, zero-terminated copy.
  std::vector<wchar_t> buffer(line.begin(), line.end());
  buffer.push_back(0);
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  if (!CreateProcessW(argv[3], buffer.data(), nullptr, nullptr, FALSE, DEBUG_ONLY_THIS_PROCESS, nullptr,
                      argv[1], &startup, &process)) {
    fwprintf(stderr, L"loaded_modules: cannot start %ls\n", argv[3]);
    return 1;
  }
  // The program stands still after each debug event until ContinueDebugEvent, so every event must
  // reach that call, the exit event included.
  for (bool running = true; running;) {
    DEBUG_EVENT event = {};
    if (!WaitForDebugEvent(&event, INFINITE)) break;
    DWORD status = DBG_CONTINUE;
    switch (event.dwDebugEventCode) {
      case LOAD_DLL_DEBUG_EVENT:
        wprintf(L"%ls\n", FileName(event.u.LoadDll.hFile).c_str());
        // The file handle in the event belongs to the debugger, which has to close it, but only
        // after FileName has used it.
        if (event.u.LoadDll.hFile != nullptr) CloseHandle(event.u.LoadDll.hFile);
        break;
      case CREATE_PROCESS_DEBUG_EVENT:
        if (event.u.CreateProcessInfo.hFile != nullptr) CloseHandle(event.u.CreateProcessInfo.hFile);
        break;
      case EXCEPTION_DEBUG_EVENT:
        // Breakpoints, such as the one Windows raises in a debuggee at start-up, are swallowed.
        // Other exceptions go back to the program's own handlers, as they would without a
        // debugger.
        if (event.u.Exception.ExceptionRecord.ExceptionCode != EXCEPTION_BREAKPOINT) status = DBG_EXCEPTION_NOT_HANDLED;
        break;
      case EXIT_PROCESS_DEBUG_EVENT:
        running = false;
        break;
      default:
        break;
    }
    ContinueDebugEvent(event.dwProcessId, event.dwThreadId, status);
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return 0;
}
