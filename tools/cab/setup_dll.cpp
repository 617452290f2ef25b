// The panel packages' setup DLL for the phone (<name>.999 in the cabinet):
// the installer calls Install_Exit once it has written the package's files
// and registry values, and Uninstall_Init before it removes them. Both hand
// over to panel_order.cpp for the panel named in the DLL's own block, which
// the packer fills in (setup_panel_name.h). Nothing here needs the C++
// library or start-up code: no static object has a constructor.
#define ORVA_SETUP_DLL
#include "platform/platform.h"
#include "tools/cab/panel_order.h"
#include "tools/cab/setup_panel_name.h"

extern "C" {

// The block the packer finds by its tag; volatile, so that every read takes
// what the file holds, not the tag the compiler saw.
__attribute__((used)) volatile wchar_t gSetupPanel[kSetupPanelUnits] = ORVA_SETUP_PANEL_TAG;

// The installer's return codes (0: go on, done).
constexpr int kContinue = 0;

}  // extern "C"

namespace {

constexpr unsigned kNameUnits = kSetupPanelUnits - kSetupPanelTagUnits;

bool PanelName(wchar_t* name) {
  for (unsigned i = 0; i < kNameUnits; ++i) name[i] = gSetupPanel[kSetupPanelTagUnits + i];
  name[kNameUnits - 1] = 0;
  return name[0] != 0;
}

}  // namespace

extern "C" {

int Install_Init(HWND, BOOL, BOOL, LPCWSTR) { return kContinue; }

// A panel whose files or values were not all written is not added: the home
// screen would show it broken.
int Install_Exit(HWND, LPCWSTR, WORD failedDirs, WORD failedFiles, WORD failedKeys, WORD failedValues, WORD) {
  wchar_t panel[kNameUnits];
  if (failedDirs == 0 && failedFiles == 0 && failedKeys == 0 && failedValues == 0 && PanelName(panel))
    AddPanelToOrder(panel);
  return kContinue;
}

int Uninstall_Init(HWND, LPCWSTR) {
  wchar_t panel[kNameUnits];
  if (PanelName(panel)) RestorePanelOrder(panel);
  return kContinue;
}

int Uninstall_Exit(HWND) { return kContinue; }

BOOL DllMainCRTStartup(HINSTANCE, DWORD, LPVOID) { return TRUE; }

}  // extern "C"
