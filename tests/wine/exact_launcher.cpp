// exact_launcher <timeout ms> <program> <command line file> [<box log>]
//
// Starts <program> with CreateProcessW and exactly the command line
//   "<program>" <text of the command line file>
// (the file holds UTF-8; a trailing line end is not part of it), so that the
// program's wWinMain sees that text untouched by any quoting of wine's own.
// While it runs, message boxes are recorded to <box log> and answered with OK.
// The program and everything it starts run in one job; after the program
// ends, the launcher waits for the job's other processes (programs that the
// shell launched for it) until the time is up.
//
// Prints "exit <code>" and returns the program's exit code. When the program
// itself outlives the time it is ended with the job, "timeout" is printed and
// 124 returned; launched programs still running then are ended and reported
// as "stragglers <n>". 125 on bad usage or a program that cannot be started.
#include <windows.h>

#include <cstdio>
#include <string>

#include "platform/common/text_decode.h"
#include "tests/wine/msgbox_closer.h"

namespace {

constexpr DWORD kPollMs = 20;

bool ReadCommandLine(const wchar_t* path, std::wstring* text) {
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  std::string bytes;
  char chunk[4096];
  DWORD got = 0;
  while (ReadFile(file, chunk, sizeof chunk, &got, nullptr) && got > 0) bytes.append(chunk, got);
  CloseHandle(file);
  while (!bytes.empty() && (bytes.back() == '\n' || bytes.back() == '\r')) bytes.pop_back();
  *text = DecodeUtf8(bytes);
  return true;
}

DWORD ActiveProcesses(HANDLE job) {
  JOBOBJECT_BASIC_ACCOUNTING_INFORMATION info = {};
  if (!QueryInformationJobObject(job, JobObjectBasicAccountingInformation, &info, sizeof info, nullptr))
    return 0;
  return info.ActiveProcesses;
}

int Fail(const wchar_t* what, const wchar_t* detail) {
  fwprintf(stderr, L"exact_launcher: %ls %ls (error %lu)\n", what, detail, GetLastError());
  return 125;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 4 || argc > 5) {
    fwprintf(stderr, L"usage: exact_launcher <timeout ms> <program> <command line file> [<box log>]\n");
    return 125;
  }
  const DWORD timeout = DWORD(wcstoul(argv[1], nullptr, 10));
  const wchar_t* program = argv[2];
  std::wstring tail;
  if (!ReadCommandLine(argv[3], &tail)) return Fail(L"cannot read", argv[3]);
  std::wstring commandLine = L"\"" + std::wstring(program) + L"\" " + tail;

  HANDLE job = CreateJobObjectW(nullptr, nullptr);
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  if (!CreateProcessW(program, &commandLine[0], nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr,
                      nullptr, &startup, &process))
    return Fail(L"cannot start", program);
  if (job != nullptr) AssignProcessToJobObject(job, process.hProcess);
  ResumeThread(process.hThread);
  CloseHandle(process.hThread);

  MessageBoxCloser closer(argc == 5 ? argv[4] : L"C:\\orva-boxes.log");
  const ULONGLONG deadline = GetTickCount64() + timeout;
  while (WaitForSingleObject(process.hProcess, kPollMs) == WAIT_TIMEOUT) {
    if (argc == 5) closer.Sweep();
    if (GetTickCount64() >= deadline) {
      if (job != nullptr) TerminateJobObject(job, 124);
      TerminateProcess(process.hProcess, 124);
      wprintf(L"timeout\n");
      return 124;
    }
  }
  // Programs the shell launched for it: given the rest of the time, then ended.
  while (job != nullptr && ActiveProcesses(job) > 0 && GetTickCount64() < deadline) Sleep(kPollMs);
  if (job != nullptr && ActiveProcesses(job) > 0) {
    wprintf(L"stragglers %lu\n", ActiveProcesses(job));
    TerminateJobObject(job, 124);
  }
  DWORD code = 0;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hProcess);
  if (job != nullptr) CloseHandle(job);
  wprintf(L"exit %lu\n", code);
  fflush(stdout);
  return int(code);
}
