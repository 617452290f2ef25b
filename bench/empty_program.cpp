// The floor of a whole-process tap on the host build: the same program as
// Orvalink (the same code linked, the same libraries loaded, the simulated
// device opened by the entry), whose wWinMain returns before the main routine
// unless ORVA_EMPTY_RUNS is set, which the benchmark never sets.
#include <cstdlib>

#include "platform/platform.h"
#include "tapdispatch/command_line.h"
#include "tapdispatch/invocation_context.h"
#include "tapdispatch/orvalink_main.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR commandLine, int) {
  if (std::getenv("ORVA_EMPTY_RUNS") == nullptr) return 0;
  ArgumentVector arguments(L"Orvalink.exe", commandLine);
  OrvalinkMain(arguments.Count(), arguments.Vector());
  return 0;
}
