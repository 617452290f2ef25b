// The phone programs' entry. Windows CE calls WinMainCRTStartup with the
// instance, the (always null) previous instance, the command line without the
// program name and the show state. No C run time starts the program: this
// code runs the static constructors that the linker gathered between
// __init_array_start and __init_array_end, calls wWinMain, then runs the
// destructors registered meanwhile and those of .fini_array. Returning from
// the primary thread ends the process with wWinMain's result.
#include "platform/wince/exit_functions.h"
#include "platform/wince/wince_platform.h"

extern "C" {

typedef void (*Initializer)();
extern Initializer __init_array_start[];
extern Initializer __init_array_end[];
extern Initializer __fini_array_start[];
extern Initializer __fini_array_end[];

int WinMainCRTStartup(HINSTANCE instance, HINSTANCE previous, LPWSTR commandLine, int show) {
  for (Initializer* at = __init_array_start; at != __init_array_end; ++at) (*at)();
  const int result = wWinMain(instance, previous, commandLine, show);
  RunExitFunctions();
  for (Initializer* at = __fini_array_end; at != __fini_array_start;) (*--at)();
  return result;
}

}  // extern "C"
