// The simulated device's GDI objects, shared by sim_gdi.cpp (device contexts,
// drawing) and sim_shell.cpp (pictures loaded by SHLoadImageFile).
#ifndef ORVA_PLATFORM_SIM_SIM_GDI_OBJECTS_H
#define ORVA_PLATFORM_SIM_SIM_GDI_OBJECTS_H

#include "platform/sim/sim_platform.h"

#include <string>

// A loaded picture: its device path and the size read from its header.
struct SimPicture {
  std::string devicePath;  // UTF-8, as given to SHLoadImageFile
  int width;
  int height;
};

HBITMAP SimCreatePicture(const SimPicture& picture);
// Null for handles that are not live pictures.
const SimPicture* SimFindPicture(HGDIOBJ object);

// Device contexts and pictures not yet released or deleted; a leak check for
// the tests of the simulated device.
int SimLiveGdiObjects();

#endif
