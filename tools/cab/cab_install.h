// The simulated device's installer: takes an unpacked install cabinet (a
// folder holding its files under their cabinet names) and does what the
// phone's installer does with it, on the open device: reads the control file
// <name>.000, writes every file it lists into its directory and every
// registry value into its key, and runs the panel setup of a package that
// carries Orvalink's setup DLL (<name>.999, panel_order.h) at the end of the
// install and at the start of the removal.
//
// Everything is checked before anything is written; a package refused for
// any reason leaves the device as it was. Refused: a folder without exactly
// one control file, a control file the reader refuses (cab_control.h), a
// processor other than ARM or any (the x86 check package is taken with a
// note), a directory or file name that is empty, "." or "..", or holds a
// character Windows does not allow in a name, a folder macro the device does
// not have, a file the cabinet lacks, two files for one path, a path through
// a link out of the device's folders, a value of the home screen's keys that
// is not a string, and a package whose application is installed already.
//
// What the install wrote is kept in the state folder's installed/<app>.*,
// which the removal reads: it removes those files and values (and the keys
// the install made), nothing else.
#ifndef ORVA_TOOLS_CAB_CAB_INSTALL_H
#define ORVA_TOOLS_CAB_CAB_INSTALL_H

#include <string>

// The device must be open (SimOpenDevice). report gets one line per effect.
bool InstallPackage(const std::string& cabinetFolder, std::string* report, std::string* error);
bool RemovePackage(const std::string& appName, std::string* report, std::string* error);

#endif
