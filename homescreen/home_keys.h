// The home screen's registry key (under HKEY_LOCAL_MACHINE): each panel has
// a key below it named after the panel, each page a key below its panel's.
// Every panel and page key path is composed here, in one capacity.
#ifndef ORVA_HOMESCREEN_HOME_KEYS_H
#define ORVA_HOMESCREEN_HOME_KEYS_H

#include <cstddef>

constexpr wchar_t kHomeKey[] = L"Software\\Microsoft\\CHome";

// Panel and page names are held whole up to this length: the names that the
// command line and action texts hand on are cut to it. Longer names are cut.
constexpr size_t kHomeKeyNameLength = 255;
// The home key, "\" and a panel name, "\" and a page name, the terminator.
constexpr size_t kHomeKeyPathCapacity =
    (sizeof kHomeKey / sizeof kHomeKey[0] - 1) + 2 * (1 + kHomeKeyNameLength) + 1;

struct HomeKeyPath {
  wchar_t text[kHomeKeyPathCapacity];
};

// "<home key>\<panel>"
HomeKeyPath PanelKeyPath(const wchar_t* panel);
// "<home key>\<panel>\<page>"
HomeKeyPath PageKeyPath(const wchar_t* panel, const wchar_t* page);

#endif
