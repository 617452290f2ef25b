/*
 * Gathers what the designer shows of one panel page and turns it into JSON, together with the
 * lookups the edits use. ReadDesignPage fills a DesignPage from the registry, the page's view and
 * the layout; DesignModelJson then writes it out with a version for each file. The order inside
 * ReadDesignPage matters, because the file paths and layout lines come from the view that
 * ReadPanelPage fills. LayoutNumbersFor goes the other way, from a rectangle on the screen to the
 * numbers the layout holds. Registry, screen size and settings path come from the global gContext,
 * not from parameters.
 */
#include "tools/author/design_model.h"

#include "homescreen/home_keys.h"
#include "homescreen/page_lists.h"
#include "layoutcache/hotspot_collector.h"
#include "layoutcache/layout_parts.h"
#include "platform/common/text_decode.h"
#include "tapdispatch/invocation_context.h"
#include "tools/author/author_device.h"
#include "tools/author/design_text.h"
#include "tools/author/lint.h"

namespace {

using namespace layout_names;

// The order list decides which panels there are and in what order; each panel's pages come from
// its own subkey. When the list cannot be cut out of the value, the result is empty and not an
// error.
std::vector<DesignPanel> ReadPanels() {
  RegistryHelper& registry = gContext.registry;
  std::vector<wchar_t> order(kLongRegistryResult);
  std::vector<DesignPanel> panels;
  if (!CutPanelOrderList(registry.ReadLongString(HKEY_LOCAL_MACHINE, kHomeKey, L"ExtensibilityXML"), order.data(),
                         order.size())) {
    return panels;
  }
  for (const std::wstring& name : SplitList(order.data())) {
    const std::wstring key = std::wstring(kHomeKey) + L"\\" + name;
    panels.push_back(DesignPanel{name, SplitList(registry.ReadLongString(HKEY_LOCAL_MACHINE, key.c_str(), L"Pages"))});
  }
  return panels;
}

// Records where each Image starts, so that the edits can go straight to the line. A layout that
// does not load, or has no page layer, leaves the lines as they were; layoutLoaded tells the first
// case apart.
void ReadImageLines(DesignPage* design) {
  XmlDocument document;
  design->layoutLoaded = document.Load(design->view.layoutPath);
  if (!design->layoutLoaded) return;
  const LayoutParts parts = FindLayoutParts(document, design->view.expandedLayerId);
  if (!parts.pageLayer.HasElement()) return;
  design->pageLayerLine = parts.pageLayer.Line();
  for (XmlCursor child = parts.pageLayer.FirstChild(); !child.AtEnd(parts.pageLayer); child.Next()) {
    if (!IsHotspotElement(child)) continue;
    // Set before the ID is looked at, so an Image without an ID still counts as the last one and
    // AddImage can insert after it.
    design->lastImageLine = child.Line();
    const std::wstring id = child.Attribute(kId);
    // IDs that differ only in letter case share one entry, and the later element's line replaces
    // the earlier one.
    if (!id.empty()) design->imageLine[RaisedHotspotId(id)] = child.Line();
  }
}

// The JSON carries UTF-8, while the names and values here are wide strings.
Json::Value Text(const std::wstring& text) { return Json::Value(EncodeUtf8(text)); }

// Writes the four edges, not width and height, in the same order as the "screen" array of an edit
// request.
Json::Value Rect(const RECT& r) {
  Json::Value rect(Json::arrayValue);
  for (LONG v : {r.left, r.top, r.right, r.bottom}) rect.append(static_cast<Json::Int>(v));
  return rect;
}

// An empty path gives the version "missing" without asking FileVersion. Paths are shown relative
// to the profile, in the form the request uses to name its versions.
Json::Value FileJson(const std::string& hostPath) {
  Json::Value file;
  file["path"] = hostPath.empty() ? "" : ProfileRelative(hostPath);
  file["version"] = hostPath.empty() ? "missing" : FileVersion(hostPath);
  return file;
}

// Lists the grid twice: entries holds what the section says, cells holds the places on the screen
// with the entry that takes each. An entry that matches no cell therefore still shows up in the
// first list.
Json::Value GridJson(DesignPage& design, const HotspotView& hotspot) {
  IniFile& definitions = *DefinitionsOf(design.view, hotspot);
  const GridLayout& grid = hotspot.grid;
  Json::Value json;
  json["section"] = Text(grid.section);
  json["dim"] = Text(grid.sizeText);
  json["rows"] = grid.size.rows;
  json["columns"] = grid.size.columns;
  const IniEntry* dim = definitions.FindEntry(grid.section.c_str(), L"dim");
  json["dimLine"] = dim != nullptr ? dim->line : 0;
  json["entries"] = Json::Value(Json::arrayValue);
  // The walk uses the IniFile's own current position, set by SelectSection and moved by NextEntry,
  // so nothing else may move it inside this loop.
  if (definitions.SelectSection(grid.section.c_str())) {
    for (const IniEntry* e = definitions.CurrentEntry(); e != nullptr;
         e = definitions.NextEntry() ? definitions.CurrentEntry() : nullptr) {
      if (EqualNoCase(e->key.c_str(), L"dim")) continue;
      Json::Value entry;
      entry["key"] = Text(e->key);
      entry["action"] = Text(e->value);
      entry["line"] = e->line;
      json["entries"].append(entry);
    }
  }
  json["cells"] = Json::Value(Json::arrayValue);
  for (int k = 0; k < grid.cells.count; ++k) {
    // Cells are lettered in order from kFirstCellLetter: the third cell, k = 2, gets the letter
    // two places after it.
    const wchar_t letter = static_cast<wchar_t>(kFirstCellLetter + k);
    const IniEntry* taken = FindGridEntry(definitions, grid.section, letter);
    Json::Value cell;
    cell["letter"] = Text(std::wstring(1, letter));
    cell["screen"] = Rect(ScreenRect(design.view, grid.cells.cell[k]));
    // An empty Json::Value is written as null, which tells a free cell from one taken by an entry.
    cell["entry"] = taken != nullptr ? Text(taken->key) : Json::Value();
    json["cells"].append(cell);
  }
  return json;
}

Json::Value HotspotJson(DesignPage& design, const HotspotView& hotspot) {
  const PanelPageView& view = design.view;
  Json::Value json;
  json["id"] = Text(hotspot.id);
  json["screen"] = Rect(hotspot.screenRect);
  json["cache"] = Rect(hotspot.cacheRect);
  // 0 when the layout has no Image with this ID, although the hotspot itself was read.
  json["layoutLine"] = ImageLineOf(design, hotspot.id);
  json["image"] = Text(hotspot.image);
  json["imageLine"] = RegistryLine(view.pageKey, hotspot.id.c_str());
  json["shows"] = hotspot.shows;
  json["passedOver"] = Text(PassedOverReason(view, hotspot));
  json["definedIn"] = hotspot.definedIn;
  json["action"] = Text(hotspot.action);
  json["actionLine"] = hotspot.actionLine;
  std::string picture;
  // The picture is named only if the hotspot shows and its file exists on the device; otherwise
  // the string stays empty.
  if (hotspot.shows && DeviceFileExists(hotspot.image)) picture = ProfileRelative(ProfileFile(hotspot.image));
  json["picture"] = picture;
  if (hotspot.isGrid) json["grid"] = GridJson(design, hotspot);
  return json;
}

}  // namespace

// Cuts the file name off the registry path, so "/p/registry.reg" gives "/p". This depends on
// ProfileRegistryFile ending in exactly "/registry.reg".
std::string ProfileFolderPath() {
  const std::string registry = ProfileRegistryFile();
  return registry.substr(0, registry.size() - std::string("/registry.reg").size());
}

// The slash added to the folder keeps a neighbour apart: with the folder "/p", the path "/p2/x"
// does not match. A path outside the folder comes back unchanged.
std::string ProfileRelative(const std::string& hostPath) {
  const std::string folder = ProfileFolderPath() + "/";
  return hostPath.compare(0, folder.size(), folder) == 0 ? hostPath.substr(folder.size()) : hostPath;
}

// Empty names are filled in from the order list. A panel that is not in the list, or has no pages,
// leaves an empty page name empty, and ReadPanelPage is called with it as it is.
void ReadDesignPage(const std::wstring& panel, const std::wstring& page, DesignPage* design) {
  design->panels = ReadPanels();
  std::wstring panelName = panel, pageName = page;
  // No panel named: the first of the order list; no page: the panel's first.
  for (const DesignPanel& p : design->panels) {
    // The panel's name is settled before its pages are looked at, so with both names empty the
    // first panel supplies both in the same pass.
    if (panelName.empty()) panelName = p.name;
    if (pageName.empty() && p.name == panelName && !p.pages.empty()) pageName = p.pages[0];
  }
  ReadPanelPage(panelName, pageName, &design->view);
  const PanelPageView& view = design->view;
  design->layoutFile = ProfileFile(view.layoutPath);
  design->registryFile = ProfileRegistryFile();
  design->settingsFile = ProfileFile(gContext.mainSettingsPath);
  // The first definition file is optional. Its path stays empty here instead of being mapped into
  // the profile, and SetIniValue refuses an empty path.
  design->definitionFile[0] = view.files.first[0] != L'\0' ? ProfileFile(view.files.first) : std::string();
  design->definitionFile[1] = ProfileFile(view.files.second);
  ReadImageLines(design);
}

// The pointer goes into the view's own list and is good only while that list is unchanged; null
// means no such hotspot.
const HotspotView* FindHotspot(const DesignPage& design, const std::wstring& id) {
  for (const HotspotView& hotspot : design.view.hotspots) {
    if (EqualNoCase(hotspot.id.c_str(), id.c_str())) return &hotspot;
  }
  return nullptr;
}

// 0 stands for "not in the layout". The ID is raised just as ReadImageLines raised the keys of the
// map.
int ImageLineOf(const DesignPage& design, const std::wstring& id) {
  const auto line = design.imageLine.find(RaisedHotspotId(id));
  return line == design.imageLine.end() ? 0 : line->second;
}

// Turns screen edges into left, top, width and height, taking both vertical shifts off the top.
// With a stylusShift of 5 and a verticalOffset of 20, the edges 10, 100, 60, 140 give 10, 75, 50,
// 40. The result counts only when true is returned, since the array may be filled, in part or
// whole, before a refusal.
bool LayoutNumbersFor(const DesignPage& design, const RECT& screenRect, int32_t numbers[4]) {
  const TapGeometry& geometry = design.view.geometry;
  const long long top = static_cast<long long>(screenRect.top) - geometry.stylusShift - geometry.verticalOffset;
  // The differences are taken in 64 bits, because edges far apart would overflow 32 bits before
  // the range check could see it.
  const long long wide[4] = {screenRect.left, top, static_cast<long long>(screenRect.right) - screenRect.left,
                             static_cast<long long>(screenRect.bottom) - screenRect.top};
  for (int i = 0; i < 4; ++i) {
    if (wide[i] < INT32_MIN || wide[i] > INT32_MAX) return false;
    numbers[i] = static_cast<int32_t>(wide[i]);
  }
  if (numbers[2] <= 0 || numbers[3] <= 0) return false;
  // The tap's own way from the layout's numbers to the screen must give the rectangle back.
  const std::wstring cacheValue = std::to_wstring(numbers[0]) + L"," + std::to_wstring(numbers[1]) + L"," +
                                  std::to_wstring(numbers[2]) + L"," + std::to_wstring(numbers[3]);
  // The numbers are sent back as text through the cache's reader and ScreenRect. Where that path
  // would move or clip the rectangle, the edit is refused, so the hotspot cannot land anywhere but
  // where it was drawn.
  const RECT back = ScreenRect(design.view, HotspotCacheRect(cacheValue.c_str(), geometry.verticalOffset));
  return back.left == screenRect.left && back.top == screenRect.top && back.right == screenRect.right &&
         back.bottom == screenRect.bottom;
}

// The page is not const because GridJson moves the position inside its definition files while
// listing them.
Json::Value DesignModelJson(DesignPage& design) {
  const PanelPageView& view = design.view;
  Json::Value json;
  json["panel"] = Text(view.panel);
  json["page"] = Text(view.page);
  json["screen"]["width"] = gContext.screenWidth;
  json["screen"]["height"] = gContext.screenHeight;
  json["geometry"]["titanium"] = view.geometry.titanium;
  json["geometry"]["pluginHeight"] = view.geometry.pluginHeight;
  json["geometry"]["stylusShift"] = view.geometry.stylusShift;
  json["geometry"]["verticalOffset"] = view.geometry.verticalOffset;
  json["geometry"]["offsetKey"] = Text(view.geometry.offsetKey);
  json["cacheRead"] = view.cacheRead;
  json["layoutLoaded"] = design.layoutLoaded;
  json["pageLayerLine"] = design.pageLayerLine;
  json["panels"] = Json::Value(Json::arrayValue);
  for (const DesignPanel& panel : design.panels) {
    Json::Value p;
    p["name"] = Text(panel.name);
    p["pages"] = Json::Value(Json::arrayValue);
    for (const std::wstring& page : panel.pages) p["pages"].append(Text(page));
    json["panels"].append(p);
  }
  json["files"]["layout"] = FileJson(design.layoutFile);
  json["files"]["registry"] = FileJson(design.registryFile);
  json["files"]["settings"] = FileJson(design.settingsFile);
  json["files"]["definitions"] = Json::Value(Json::arrayValue);
  // Written in the order of the array, empty paths included, so that a position in the JSON
  // matches the index SetIniValue takes.
  for (const std::string& file : design.definitionFile) json["files"]["definitions"].append(FileJson(file));
  json["hotspots"] = Json::Value(Json::arrayValue);
  for (const HotspotView& hotspot : view.hotspots) json["hotspots"].append(HotspotJson(design, hotspot));
  return json;
}
