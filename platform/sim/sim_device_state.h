// The simulated device behind platform/sim: a state folder (a copy of a
// device profile) holding
//   registry.reg  the registry, in the text format registry editors export
//                 (registry.reg.snapshot beside it: the registry as last read,
//                 so that the next run need not parse it; reg_snapshot.h)
//   device.ini    screen, stylus, program paths, special folders, windows,
//                 home-screen state, failures to inject
//   fs/           the device's file system; device paths map into it with
//                 letter case ignored
//   trace.log     every effect of the runs, one line each (see tests/TRACE.md)
//   .orva-state   marker: the folder is a working copy, not a checked-in profile
#ifndef ORVA_PLATFORM_SIM_SIM_DEVICE_STATE_H
#define ORVA_PLATFORM_SIM_SIM_DEVICE_STATE_H

#include "platform/sim/sim_faults.h"

#include <string>
#include <utility>
#include <vector>

// Opens the device in stateFolder for the program programName ("Orvalink",
// "TovianRefresh"; picks its module path in device.ini [Program]). Returns
// false with a message when the folder is not a usable state folder.
bool SimOpenDevice(const std::string& stateFolder, const std::string& programName,
                   std::string* error);
bool SimDeviceIsOpen();
// Forgets the open device; later calls act as on a device without settings.
void SimCloseDevice();
const std::string& SimStateFolder();
const std::string& SimProgramName();

// device.ini lookups (section and key compared without letter case).
std::string SimSetting(const std::string& section, const std::string& key,
                       const std::string& fallback = "");
int SimSettingInt(const std::string& section, const std::string& key, int fallback);
// All key=value entries of a section, in file order.
std::vector<std::pair<std::string, std::string>> SimSection(const std::string& section);
// Sets one device.ini value (replacing the first entry of that key, or adding
// it) and rewrites the file whole (whole_file.h), keeping its line ends (UTF-8
// is written); the open device sees the new value at once. False, with the
// file and the device unchanged, when the file could not be written or when
// [Fail] would then hold a line the device refuses (sim_faults.h).
bool SimWriteSetting(const std::string& section, const std::string& key, const std::string& value);
// Sets one device.ini value for this process alone, leaving the file as it
// is: the authoring tools' many in-process taps of one page move the stylus
// this way. False for a [Fail] value or a closed device.
bool SimHoldSetting(const std::string& section, const std::string& key, const std::string& value);

// A number that changes whenever the settings of the open device do (a
// device opened or closed, a setting written or held), for callers that keep
// what they made of them.
unsigned long SimSettingsVersion();

// True when device.ini [Fail] names this call with a non-zero value: the
// simulated call then fails as the table in sim_faults.h says.
bool SimShouldFail(SimFault call);

// Appends one effect line to trace.log (opened, appended and closed per line).
void SimTrace(const std::string& line);

// For a process that runs many runs in itself (SimDeviceHold): while held,
// trace lines are kept in memory, in order, and reach trace.log only when
// taken. SimTakeHeldTrace appends the lines kept so far to trace.log in one
// write and returns them as written ("" when none are kept, or nothing is
// held). Ending the hold, and closing or opening a device, write what is
// kept.
void SimHoldTrace(bool hold);
bool SimTraceIsHeld();
std::string SimTakeHeldTrace();

// Tests of the host build only: observer is called with each trace line just
// before it is written (null stops it), so a test can act at one exact moment
// of a run, in the run's own thread (the trace line of the effect it waits
// for). Effects of the observer's own calls reach it too.
using SimTraceObserver = void (*)(void* context, const std::string& line);
void SimObserveTrace(SimTraceObserver observer, void* context);

// Maps a device path (backslashes, rooted at the device's "\") to a host path
// inside fs/, matching existing names without letter case. Missing parts keep
// the spelling given. "." and ".." are resolved as Windows does, by the text:
// "\a\..\b" is "\b", and ".." at the root stays there, inside fs/.
bool SimMapPath(const wchar_t* devicePath, std::string* hostPath);

// The size and last-write time (nanoseconds since 1970) of the host file a
// device path maps to, with one stat; false when there is no such file (or
// it is not a plain file).
bool SimFileStamp(const wchar_t* devicePath, long long* written, unsigned long long* size);

// The device's letter-case rule for file and registry names: letters of
// ASCII, Latin-1, Greek and Cyrillic compare without case.
std::wstring SimFoldCase(const std::wstring& text);
// SimFoldCase(a) == SimFoldCase(b), without building the folded texts.
bool SimSameFolded(const std::wstring& a, const std::wstring& b);

#endif
