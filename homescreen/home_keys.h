// The home screen's registry key (under HKEY_LOCAL_MACHINE): each panel has
// a key below it named after the panel, each page a key below its panel's.
#ifndef ORVA_HOMESCREEN_HOME_KEYS_H
#define ORVA_HOMESCREEN_HOME_KEYS_H

constexpr wchar_t kHomeKey[] = L"Software\\Microsoft\\CHome";

#endif
