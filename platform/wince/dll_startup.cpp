// A phone DLL's entry (the install package's setup DLL). Windows CE calls
// DllMainCRTStartup with the module, the reason and a reserved pointer. When
// the DLL is loaded this code runs its static constructors, then the DLL's
// own DllMain; when it is unloaded, DllMain first, then the destructors
// registered meanwhile and those of .fini_array. A load that DllMain refuses
// is undone the same way.
#include "platform/wince/exit_functions.h"
#include "platform/wince/wince_platform.h"

namespace {

const DWORD kProcessDetach = 0;
const DWORD kProcessAttach = 1;

}  // namespace

extern "C" {

// The DLL's own entry, defined by the DLL (in C or C++).
BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID reserved);

typedef void (*Initializer)();
extern Initializer __init_array_start[];
extern Initializer __init_array_end[];
extern Initializer __fini_array_start[];
extern Initializer __fini_array_end[];

static void RunDestructors() {
  RunExitFunctions();
  for (Initializer* at = __fini_array_end; at != __fini_array_start;) (*--at)();
}

BOOL DllMainCRTStartup(HINSTANCE module, DWORD reason, LPVOID reserved) {
  if (reason == kProcessAttach) {
    for (Initializer* at = __init_array_start; at != __init_array_end; ++at) (*at)();
    if (!DllMain(module, reason, reserved)) {
      RunDestructors();
      return FALSE;
    }
    return TRUE;
  }
  const BOOL result = DllMain(module, reason, reserved);
  if (reason == kProcessDetach) RunDestructors();
  return result;
}

}  // extern "C"
