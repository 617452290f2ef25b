// Where a setting came from, in the words of explanation lines.
#ifndef ORVA_SETTINGS_SETTING_SOURCE_H
#define ORVA_SETTINGS_SETTING_SOURCE_H

#include "platform/platform.h"
#include "settings/ini_store.h"

#include <string>

// For the entry the last lookup on file found: line 4 of "<path>"; when it
// found none: not in "<path>". A store not loaded from a file says "line 4"
// and "not set".
std::wstring SettingSource(const IniFile& file);
// The same for an entry found earlier in file (null: none found).
std::wstring SettingSource(const IniFile& file, const IniEntry* found);

// "HKLM\<path>" or "HKCU\<path>".
std::wstring RegistryKeyText(HKEY root, const wchar_t* path);

#endif
