#include "platform/sim/sim_device_hold.h"

#include "platform/sim/sim_device_state.h"

namespace {

// The whole files of the state folder that runs change under their locks
// (sim_registry.cpp, sim_file_sharing.cpp, sim_windows.cpp).
const char* const kHeldFiles[] = {"registry.reg", "fs-sharing", "home-state.ini"};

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
