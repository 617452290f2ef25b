// The Windows API subset that the system uses, for the simulated device of
// the host build: the shared declarations of platform/winapi, implemented
// against a folder that stands for the phone. Only the calls the system
// makes are here.
//
// Each group of calls is implemented in its own file of platform/sim:
//   sim_rect.cpp      rectangles
//   sim_registry.cpp  registry, kept in the device's registry.reg
//   sim_device.cpp    screen, cursor, module path, special folders, message box,
//                     Sleep, the clock (the host's, in UTC)
//   sim_files.cpp     files and file times, with Windows' sharing rules
//   sim_find_files.cpp  FindFirstFileW / FindNextFileW
//   sim_windows.cpp   windows and messages, the simulated home screen
//   sim_gdi.cpp       device contexts and drawing
//   sim_shell.cpp     ShellExecuteEx, SHLoadImageFile, cursors
//   sim_shell_controls.cpp  SHInitExtraControls
//   sim_entry.cpp     main(): opens the device named by the ORVA_DEVICE
//                     environment variable, joins its own arguments into
//                     the command line and calls wWinMain
#ifndef ORVA_PLATFORM_SIM_SIM_PLATFORM_H
#define ORVA_PLATFORM_SIM_SIM_PLATFORM_H

// The simulated shell's calls carry the W name, as desktop Windows' do (the
// fault table names them so).
#define SHGetSpecialFolderPath SHGetSpecialFolderPathW
#define ShellExecuteEx ShellExecuteExW

#include "platform/winapi/winapi_calls.h"

#endif
