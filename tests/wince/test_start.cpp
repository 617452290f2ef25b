// The test program's own start on ARM Linux (qemu-arm), without the
// toolchain's start files: _start calls the phone's WinMainCRTStartup as the
// phone would (no instance, no previous instance, a command line, show state
// 5), then ends the process with the test's result. Output and the end go
// through Linux system calls; the heap is a static block.
#include "platform/wince/wince_platform.h"

#include <stddef.h>

extern "C" int FinishTest(int result);
extern "C" int WinMainCRTStartup(HINSTANCE instance, HINSTANCE previous, LPWSTR commandLine, int show);
extern "C" wchar_t gTestCommandLine[];

namespace {

[[noreturn]] void ExitProcessWith(int code) {
  register int r0 __asm__("r0") = code;
  register int r7 __asm__("r7") = 1;  // exit
  __asm__ volatile("svc #0" : : "r"(r0), "r"(r7));
  for (;;) {
  }
}

}  // namespace

void SayToTest(const char* text, size_t length) {
  register const char* r1 __asm__("r1") = text;
  register size_t r2 __asm__("r2") = length;
  register int r0 __asm__("r0") = 2;  // standard error
  register int r7 __asm__("r7") = 4;  // write
  __asm__ volatile("svc #0" : "+r"(r0) : "r"(r1), "r"(r2), "r"(r7) : "memory");
}

extern "C" {

// What the phone's abort ends the process with.
BOOL TerminateProcess(HANDLE, UINT exitCode) { ExitProcessWith(int(exitCode)); }

void* _sbrk(ptrdiff_t increment) {
  alignas(8) static char heap[1 << 20];
  static size_t used = 0;
  if (increment < 0 || used + size_t(increment) > sizeof heap) return reinterpret_cast<void*>(-1);
  void* block = heap + used;
  used += size_t(increment);
  return block;
}

[[noreturn]] void StartTest(void) {
  ExitProcessWith(FinishTest(WinMainCRTStartup(nullptr, nullptr, gTestCommandLine, 5)));
}

__asm__(".global _start\n_start:\n  bl StartTest\n");

}  // extern "C"
