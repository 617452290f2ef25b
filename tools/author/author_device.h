// The device an authoring command works on: a state folder (a copy of the
// author's device profile) opened as Orvalink's device, and the start-up
// values a tap takes there. Findings name the profile's own files, so that
// an editor opens the file the author edits rather than the copy.
#ifndef ORVA_TOOLS_AUTHOR_AUTHOR_DEVICE_H
#define ORVA_TOOLS_AUTHOR_AUTHOR_DEVICE_H

#include "platform/sim/reg_file.h"
#include "tools/author/findings.h"

#include <string>

// Opens the state folder; profile is the folder the state was copied from.
// A device.ini or registry.reg that the device cannot read is a finding at
// the profile file's line (the device cannot be used); any other failure is
// said in error, with no finding.
bool OpenAuthorDevice(const std::string& state, const std::string& profile, Findings* problems, std::string* error);

// Program folder, special folders, main settings and screen, as a tap's
// start-up fills them (no vendor value is written, no stylus is taken).
void StartAuthorContext();

// "<profile>/fs/<the file's path>" for a device path; the device path
// itself when it cannot be mapped.
std::string ProfileFile(const std::wstring& devicePath);
std::string ProfileRegistryFile();

bool DeviceFileExists(const std::wstring& devicePath);
bool DeviceFolderExists(const std::wstring& devicePath);  // letter case ignored, as the phone's file system does
// The file's text as the INI store reads it; false when it cannot be read.
bool ReadDeviceText(const std::wstring& devicePath, std::wstring* text);

// The registry profile of the device as its file holds it (keys and values
// with their lines), for what the registry calls cannot list.
const RegDocument& DeviceRegistry();
const RegKey* DeviceRegistryKey(const std::wstring& hklmPath);  // path below HKEY_LOCAL_MACHINE

#endif
