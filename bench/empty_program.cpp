// The floor of a whole-process tap on the host build: the same program as
// Orvalink (the same code linked, the same libraries loaded, the simulated
// device opened by the entry), whose wWinMain returns before the main routine
// unless ORVA_EMPTY_RUNS is set, which the benchmark never sets. Built with
// ORVA_EMPTY_WITHOUT_XML it is the same program without the main routine,
// so neither libxml2 nor ICU is linked: what the dynamic loader spends on
// them is the difference of the two.
#include <cstdlib>

#include "platform/platform.h"
#include "tapdispatch/command_line.h"
#include "tapdispatch/invocation_context.h"
#include "tapdispatch/orvalink_main.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR commandLine, int) {
  if (std::getenv("ORVA_EMPTY_RUNS") == nullptr) return 0;
#if !defined(ORVA_EMPTY_WITHOUT_XML)
  ArgumentVector arguments(L"Orvalink.exe", commandLine);
  OrvalinkMain(arguments.Count(), arguments.Vector());
#else
  (void)commandLine;
#endif
  return 0;
}
