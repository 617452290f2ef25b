// A checked install: every file and value of a package with where it goes on
// the device, made from the control file and the unpacked cabinet before
// anything is written (cab_install.h says what is refused).
#ifndef ORVA_TOOLS_CAB_INSTALL_PLAN_H
#define ORVA_TOOLS_CAB_INSTALL_PLAN_H

#include "platform/sim/reg_file.h"
#include "tools/cab/cab_control.h"

#include <string>
#include <vector>

struct PlannedFile {
  std::wstring devicePath;
  std::string hostPath;     // inside the state folder's fs/
  std::string cabinetFile;  // the unpacked file it is copied from
  uint32_t flags = 0;
};

struct PlannedValue {
  std::wstring keyPath;  // long root name and the rest
  RegValue value;
  bool keepExisting = false;
};

struct InstallPlan {
  cab::Control control;
  std::string controlBytes;
  std::string setupDll;      // the .999's bytes, or empty
  std::wstring setupPanel;   // the panel the setup works for
  std::vector<PlannedFile> files;
  std::vector<PlannedValue> values;
  std::vector<std::string> notes;
};

// The plan for the unpacked cabinet in folder; false with a message.
bool PlanInstall(const std::string& folder, InstallPlan* plan, std::string* error);

// A name the record of installed packages can be kept under.
std::string RecordName(const std::string& appName);

#endif
