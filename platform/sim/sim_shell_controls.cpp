// SHInitExtraControls on the simulated device: the device has no shell
// controls to register; the call is recorded and always succeeds.
#include "platform/sim/sim_device_state.h"
#include "platform/sim/sim_platform.h"

BOOL SHInitExtraControls(void) {
  SimTrace("init-extra-controls");
  return TRUE;
}
