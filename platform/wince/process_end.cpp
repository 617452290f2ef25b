// How a phone program ends at a failure the C++ run time cannot report:
// Windows CE has no abort, so the process ends itself with exit code 3 (the
// code abort gives on desktop Windows).
#include "platform/wince/wince_platform.h"

#include <stdlib.h>

extern "C" {

void abort(void) {
  TerminateProcess(GetCurrentProcess(), 3);
  for (;;) Sleep(1000);  // the process is ending; never returns
}

// A call of a pure virtual function through an object under construction.
void __cxa_pure_virtual() { abort(); }

}  // extern "C"
