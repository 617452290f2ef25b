// The designer's model of one panel page: the page as a tap sees it
// (panel_page.h), with what an edit needs to find its bytes: the profile
// file behind each part and the line of each hotspot's Image element. Both
// the JSON the designer's page draws from and every edit are built on it.
#ifndef ORVA_TOOLS_AUTHOR_DESIGN_MODEL_H
#define ORVA_TOOLS_AUTHOR_DESIGN_MODEL_H

#include "tools/author/panel_page.h"

#include <json/json.h>

#include <map>
#include <string>
#include <vector>

struct DesignPanel {
  std::wstring name;
  std::vector<std::wstring> pages;
};

struct DesignPage {
  PanelPageView view;
  std::vector<DesignPanel> panels;  // the panel order list, each with its "Pages"
  // Host paths of the profile's own files (not the state copy's).
  std::string layoutFile, registryFile, settingsFile;
  std::string definitionFile[2];  // empty: that file is not tried
  bool layoutLoaded = false;
  int pageLayerLine = 0;                  // 0: the layout has no page layer
  int lastImageLine = 0;                  // the page layer's last Image
  std::map<std::wstring, int> imageLine;  // raised id -> the line of its last Image (whose numbers count)
};

// Reads the page; the context must be started.
void ReadDesignPage(const std::wstring& panel, const std::wstring& page, DesignPage* design);

const HotspotView* FindHotspot(const DesignPage& design, const std::wstring& id);  // letter case ignored
int ImageLineOf(const DesignPage& design, const std::wstring& id);

// The layout's numbers that put a hotspot at screenRect, the band
// arithmetic of the tap undone: Left, Top, Width, Height. False when the
// tap's own rules do not bring them back to screenRect.
bool LayoutNumbersFor(const DesignPage& design, const RECT& screenRect, int32_t numbers[4]);

std::string ProfileFolderPath();
// The profile file's path relative to the profile folder (the path itself
// when it lies outside).
std::string ProfileRelative(const std::string& hostPath);

Json::Value DesignModelJson(DesignPage& design);

#endif
