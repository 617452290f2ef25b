// Process entry of Orvalink: the command line becomes the argument vector.
#include "platform/platform.h"
#include "tapdispatch/command_line.h"
#include "tapdispatch/invocation_context.h"
#include "tapdispatch/orvalink_main.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR commandLine, int) {
  wchar_t programPath[kFolderCapacity] = {};
  GetModuleFileNameW(nullptr, programPath, kFolderCapacity);
  programPath[kFolderCapacity - 1] = L'\0';
  ArgumentVector arguments(programPath, commandLine);
  OrvalinkMain(arguments.Count(), arguments.Vector());
  return 0;
}
