// One page of one panel as a tap sees it, read with the tap's own rules: the
// files it works from, the hotspot cache the builder keeps, the stylus
// correction and offset, and for each hotspot its rectangle on the screen,
// its image value, the definition file that defines it and its grid.
#ifndef ORVA_TOOLS_AUTHOR_PANEL_PAGE_H
#define ORVA_TOOLS_AUTHOR_PANEL_PAGE_H

#include "platform/platform.h"
#include "settings/ini_store.h"
#include "tapdispatch/grid_targets.h"
#include "tapdispatch/tap_rules.h"

#include <string>
#include <vector>

struct HotspotView {
  std::wstring id;
  int cacheLine = 0;
  RECT cacheRect = {};   // cache coordinates, offset added
  RECT screenRect = {};  // where it shows on the screen
  std::wstring image;    // its image value under the page key
  bool shows = false;
  int definedIn = 0;     // 1: the first definition file, 2: the second, 0: neither
  std::wstring action;   // its value in that file's page section
  int actionLine = 0;
  bool isGrid = false;
  GridLayout grid;       // cells in cache coordinates
};

struct PanelPageView {
  std::wstring panel;
  std::wstring page;
  std::wstring panelKey;  // below HKEY_LOCAL_MACHINE
  std::wstring pageKey;
  wchar_t layoutPath[kTextCapacity] = {};
  wchar_t cachePath[kTextCapacity] = {};
  wchar_t expandedLayerId[kTextCapacity] = {};
  bool cacheRead = false;
  TapGeometry geometry;
  DefinitionFiles files = {};
  IniFile definitions[2];  // the two definition files, loaded as a tap loads them
  bool loaded[2] = {false, false};
  std::vector<HotspotView> hotspots;  // in cache order, the order a tap scans them
};

// The names and files of the page, as a tap composes them.
void ComposePanelPaths(const std::wstring& panel, const std::wstring& page, PanelPageView* view);

// Brings the panel's cache up to date as a tap does, then reads the page.
// The context must be started (StartAuthorContext).
void ReadPanelPage(const std::wstring& panel, const std::wstring& page, PanelPageView* view);

// A cache rectangle on the screen: moved down by the stylus shift.
RECT ScreenRect(const PanelPageView& view, const RECT& cacheRect);
POINT Centre(const RECT& rect);

// The definition file a tap would load last for the page when a hotspot is
// tried (the one whose "default" a miss after a rejected hotspot takes).
IniFile* DefinitionsOf(PanelPageView& view, const HotspotView& hotspot);

// Why a tap passes over the hotspot on the page ("no image value",
// "null.png", "not in [Page1]"); empty when a tap takes it.
std::wstring PassedOverReason(const PanelPageView& view, const HotspotView& hotspot);

#endif
