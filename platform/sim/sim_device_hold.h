// The open device held by one process for many runs in itself (the authoring
// tools' lint of a profile and taps of a whole page): while a SimDeviceHold lives, the registry,
// the file-sharing table and the home screen's state are locked once for the
// process instead of once per call (WholeFileHold), so no other process uses
// the device meanwhile; the registry file is compared with the one read
// before at the first call under the hold and no more, each change still
// written at once; files the device
// replaces are not flushed to disk (nothing of a scratch state folder needs
// to outlive a crash of the machine); and trace lines are kept in memory and
// written to trace.log a batch at a time (SimTakeHeldTrace).
//
// A run of a program (one process per tap) takes no hold: everything it does
// is locked, checked and flushed call by call, so runs in parallel on one
// device see each other's changes.
#ifndef ORVA_PLATFORM_SIM_SIM_DEVICE_HOLD_H
#define ORVA_PLATFORM_SIM_SIM_DEVICE_HOLD_H

#include "platform/sim/whole_file.h"

#include <memory>
#include <vector>

class SimDeviceHold {
 public:
  // Holds the device open now; holds nothing when none is open or a hold is
  // in force already.
  SimDeviceHold();
  // Writes the trace lines still kept, then releases the locks.
  ~SimDeviceHold();
  SimDeviceHold(const SimDeviceHold&) = delete;
  SimDeviceHold& operator=(const SimDeviceHold&) = delete;

  bool Held() const { return held_; }

 private:
  bool held_ = false;
  std::vector<std::unique_ptr<WholeFileHold>> holds_;
};

#endif
