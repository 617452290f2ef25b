// The calls that the simulated device can be told to fail, one row each: the
// call's name as device.ini [Fail] gives it, and what the call does then.
//
//   [Fail]
//   RegSetValueExW=1
//
// makes every later RegSetValueExW of the device fail; 0 (or no line) lets it
// succeed. The names compare without letter case, like every device.ini key.
// A [Fail] key that names no row of this table, or a value that is not a
// number, is an error that names the line: the device is not opened (and
// SimWriteSetting refuses to write it), so a misspelt failure never passes
// as a run in which nothing failed.
//
// This table is the one list: the checks at the calls, the validation of
// device.ini and this documentation all come from it.
#ifndef ORVA_PLATFORM_SIM_SIM_FAULTS_H
#define ORVA_PLATFORM_SIM_SIM_FAULTS_H

#include <cstddef>
#include <string>

// ROW(call, what the call does when it is made to fail)
#define ORVA_SIM_FAULTS(ROW)                                                                   \
  ROW(RegOpenKeyExW, "returns ERROR_ACCESS_DENIED; RegistryGetString fails with it")            \
  ROW(RegCreateKeyExW, "returns ERROR_ACCESS_DENIED and creates nothing; RegistrySetString and " \
                       "RegistrySetDWORD fail with it")                                        \
  ROW(RegQueryValueExW, "returns ERROR_ACCESS_DENIED")                                         \
  ROW(RegSetValueExW, "returns ERROR_ACCESS_DENIED and writes nothing")                        \
  ROW(CreateFileW, "returns INVALID_HANDLE_VALUE")                                             \
  ROW(GetFileTime, "returns FALSE")                                                            \
  ROW(OpenDeviceFile, "returns null; no file is opened or created")                            \
  ROW(ReplaceDeviceFile, "returns false; both files stay as they are")                         \
  ROW(RemoveDeviceFile, "returns false; the file stays")                                       \
  ROW(GetCursorPos, "returns FALSE")                                                           \
  ROW(GetModuleFileNameW, "returns 0")                                                         \
  ROW(SHGetSpecialFolderPathW, "returns FALSE and leaves the buffer as it was")                \
  ROW(EnumWindows, "returns FALSE without calling back: no window is found")                   \
  ROW(FindWindowW, "returns null")

enum class SimFault {
#define ORVA_SIM_FAULT_ENUM(call, effect) call,
  ORVA_SIM_FAULTS(ORVA_SIM_FAULT_ENUM)
#undef ORVA_SIM_FAULT_ENUM
};

struct SimFaultRow {
  SimFault call;
  const char* name;
  const char* effect;
};

// The rows above, in their order.
extern const SimFaultRow kSimFaultTable[];
extern const size_t kSimFaultCount;

// The row named `name` (letter case ignored); null when there is none.
const SimFaultRow* FindSimFault(const std::string& name);

#endif
