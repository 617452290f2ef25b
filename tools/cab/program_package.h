// The programs' install package: Orvalink.exe, TovianRefresh.exe and the
// main settings Orvalink.ini for \Program Files\Orvalink. The settings file
// is never overwritten, so a reinstall keeps the user's own.
#ifndef ORVA_TOOLS_CAB_PROGRAM_PACKAGE_H
#define ORVA_TOOLS_CAB_PROGRAM_PACKAGE_H

#include <string>

struct ProgramPackage {
  std::string orvalinkExe, refreshExe, settings;  // host paths of the three files
  bool x86Check = false;  // the 32-bit Windows build: for checks on the host only
  std::string stageFolder;
};

bool StageProgramPackage(const ProgramPackage& package, std::string* report, std::string* error);

#endif
