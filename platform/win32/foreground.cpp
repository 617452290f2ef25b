// SetForegroundWindow with the Windows CE meaning (see win32_platform.h).
#include "platform/win32/win32_platform.h"

#include <cstdint>

namespace {

struct OwnedWindows {
  HWND owner;
};

// Raises one top-level window owned by the window in `param` above the others,
// without taking the activation away from its owner.
BOOL CALLBACK RaiseIfOwned(HWND window, LPARAM param) {
  const OwnedWindows* search = reinterpret_cast<const OwnedWindows*>(param);
  if (GetWindow(window, GW_OWNER) == search->owner && IsWindowVisible(window)) {
    SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  }
  return TRUE;
}

}  // namespace

BOOL CeSetForegroundWindow(HWND window) {
  const uintptr_t bits = reinterpret_cast<uintptr_t>(window);
  if ((bits & 1u) == 0) {
    return (SetForegroundWindow)(window);
  }
  HWND owner = reinterpret_cast<HWND>(bits & ~static_cast<uintptr_t>(1));
  const BOOL result = (SetForegroundWindow)(owner);
  OwnedWindows search = {owner};
  EnumWindows(RaiseIfOwned, reinterpret_cast<LPARAM>(&search));
  return result;
}
