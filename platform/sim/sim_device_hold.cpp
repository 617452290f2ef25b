#include "platform/sim/sim_device_hold.h"

#include "platform/sim/sim_device_state.h"

namespace {

// The whole files of the state folder that runs change under their locks
// (sim_windows.cpp, sim_registry.cpp, sim_file_sharing.cpp), taken in the
// order in which a run nests them: a key press holds the home screen's state
// while it reads the registry, and the sharing lock is held alone. Taken in
// another order, a hold beginning while a run presses a key would wait for
// the run and the run for the hold.
const char* const kHeldFiles[] = {"home-state.ini", "registry.reg", "fs-sharing"};

}  // namespace

SimDeviceHold::SimDeviceHold() {
  if (!SimDeviceIsOpen() || SimTraceIsHeld()) return;
  for (const char* name : kHeldFiles) {
    auto hold = std::make_unique<WholeFileHold>(SimStateFolder() + "/" + name, WholeFileHold::kUnflushed);
    if (hold->Held()) holds_.push_back(std::move(hold));
  }
  SimHoldTrace(true);
  held_ = true;
}

SimDeviceHold::~SimDeviceHold() {
  if (!held_) return;
  SimHoldTrace(false);
  holds_.clear();
}
