// How a panel package's setup DLL knows its panel: the DLL holds one block
// of UTF-16 units, a fixed tag followed by the panel's name (NUL-padded),
// which the packer fills in. One DLL thus serves every panel; the simulated
// device's installer finds the name the same way in the package's .999.
#ifndef ORVA_TOOLS_CAB_SETUP_PANEL_NAME_H
#define ORVA_TOOLS_CAB_SETUP_PANEL_NAME_H

// "ORVALINK-SETUP-PANEL:" then the name: 96 units in all.
#define ORVA_SETUP_PANEL_TAG L"ORVALINK-SETUP-PANEL:"
constexpr unsigned kSetupPanelTagUnits = 21;
constexpr unsigned kSetupPanelUnits = 96;

#if !defined(ORVA_SETUP_DLL)
#include <string>

// Writes panel into the block of a DLL's bytes (the block as the compiler
// left it: the tag followed by NULs); false when there is no such block or
// the name does not fit.
bool StampSetupPanel(std::string* dll, const std::wstring& panel);
// The name in the block of a package's .999; false when it has none.
bool ReadSetupPanel(const std::string& dll, std::wstring* panel);
// A .999 that holds only the block: the simulated device's stand-in for the
// phone's DLL, for checks on the host.
std::string SetupStandIn(const std::wstring& panel);
#endif

#endif
