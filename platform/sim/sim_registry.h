// The simulated registry's document for tools that prepare or inspect a
// device (tools/orva_device.cpp): the same reading, locking and atomic
// writing as the registry calls, without trace lines.
#ifndef ORVA_PLATFORM_SIM_SIM_REGISTRY_H
#define ORVA_PLATFORM_SIM_SIM_REGISTRY_H

#include <functional>

#include "platform/sim/reg_file.h"

// Calls read with the open device's registry, up to date with its file.
// False when the device is not open or its profile is refused (reported on
// stderr).
bool SimReadRegistry(const std::function<void(const RegDocument&)>& read);

// Calls change with the registry under the exclusive lock and writes the file
// when change returns true. False when the registry could not be read or
// written.
bool SimChangeRegistry(const std::function<bool(RegDocument&)>& change);

// Registry keys opened and not yet closed in this process: a leak check, as
// SimLiveGdiObjects is for drawing objects.
int SimOpenRegistryKeys();

#endif
