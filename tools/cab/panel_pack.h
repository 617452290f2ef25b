// A panel's install package, read from a device through the system's own
// readers (the registry profile, the tap's definition file paths, the layout
// path): its definition files, the pictures its page values name that are on
// the device, its layer of the layout (the layout itself when it holds no
// other panel), and its registry values (the panel's key under
// Software\Microsoft\CHome with "Pages", "Path", "Skin" and its page keys).
// Paths below the device's \Program Files and \Windows are written as %CE1%
// and %CE2%, so that a phone with other folder names takes them.
#ifndef ORVA_TOOLS_CAB_PANEL_PACK_H
#define ORVA_TOOLS_CAB_PANEL_PACK_H

#include <string>

struct PackRequest {
  std::wstring panel;
  std::string stageFolder;  // receives <name>.000 and the files under their cabinet names
  std::string setupDll;     // the phone's setup DLL to stamp and carry as <name>.999, or empty
  bool setupStandIn = false;  // carry the simulated device's stand-in instead
};

// The author device must be open and started. report gets what the package
// holds and the notes; false with a message when the panel cannot be packed.
bool PackPanel(const PackRequest& request, std::string* report, std::string* error);

#endif
