// Windows Mobile registers its extra shell controls (the ones its dialogs and
// menus use) with SHInitExtraControls. Desktop Windows has none of them, so
// there is nothing to register and the call always succeeds.
#include "platform/win32/win32_platform.h"

BOOL SHInitExtraControls(void) {
  return TRUE;
}
