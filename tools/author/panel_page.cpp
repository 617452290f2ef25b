#include "tools/author/panel_page.h"

#include "homescreen/home_keys.h"
#include "layoutcache/hotspot_cache_builder.h"
#include "tapdispatch/invocation_context.h"

namespace {

void ReadHotspot(PanelPageView& view, const IniEntry& entry, HotspotView* hotspot) {
  InvocationContext& c = gContext;
  hotspot->id = entry.key;
  hotspot->cacheLine = entry.line;
  hotspot->cacheRect = HotspotCacheRect(entry.value.c_str(), view.geometry.verticalOffset);
  hotspot->screenRect = ScreenRect(view, hotspot->cacheRect);
  hotspot->image = c.registry.ReadString(HKEY_LOCAL_MACHINE, view.pageKey.c_str(), hotspot->id.c_str());
  hotspot->shows = ImageValueShowsHotspot(hotspot->image.c_str());
  for (int i = 0; i < 2 && hotspot->definedIn == 0; ++i) {
    if (i == 0 && view.files.first[0] == L'\0') continue;
    IniFile& file = view.definitions[i];
    if (!file.HasEntry(view.page.c_str(), hotspot->id.c_str())) continue;
    hotspot->definedIn = i + 1;
    hotspot->action = file.CurrentEntry()->value;
    hotspot->actionLine = file.CurrentEntry()->line;
  }
  hotspot->isGrid = hotspot->definedIn != 0 && ContainsText(hotspot->action.c_str(), L"[");
  if (hotspot->isGrid) {
    LayOutGrid(view.definitions[hotspot->definedIn - 1], hotspot->action.c_str(), hotspot->cacheRect,
               &hotspot->grid);
  }
}

}  // namespace

RECT ScreenRect(const PanelPageView& view, const RECT& cacheRect) {
  return MovedDown(cacheRect, view.geometry.stylusShift);
}

POINT Centre(const RECT& rect) {
  POINT p;
  p.x = static_cast<LONG>((static_cast<long long>(rect.left) + rect.right) / 2);
  p.y = static_cast<LONG>((static_cast<long long>(rect.top) + rect.bottom) / 2);
  return p;
}

IniFile* DefinitionsOf(PanelPageView& view, const HotspotView& hotspot) {
  if (hotspot.definedIn == 0) return nullptr;
  return &view.definitions[hotspot.definedIn - 1];
}

void ComposePanelPaths(const std::wstring& panel, const std::wstring& page, PanelPageView* view) {
  InvocationContext& c = gContext;
  view->panel = panel;
  view->page = page;
  view->panelKey = std::wstring(kHomeKey) + L"\\" + panel;
  view->pageKey = view->panelKey + L"\\" + page;

  wchar_t layoutBase[kLayoutBaseCapacity];
  CopyText(layoutBase, kLayoutBaseCapacity, c.registry.ReadString(HKEY_LOCAL_MACHINE, kHomeKey, L"CPRFile"));
  ComposeExpandedLayerId(panel.c_str(), view->expandedLayerId, kTextCapacity);
  ComposeLayoutPath(layoutBase, c.resolutionTag, view->layoutPath, kTextCapacity);
  ComposeHotspotCachePath(c.programFolder, panel.c_str(), c.resolutionTag, view->cachePath, kTextCapacity);
}

void ReadPanelPage(const std::wstring& panel, const std::wstring& page, PanelPageView* view) {
  InvocationContext& c = gContext;
  ComposePanelPaths(panel, page, view);
  BuildHotspotCache(HotspotCacheRequest{view->layoutPath, view->cachePath, panel.c_str(), view->expandedLayerId});

  IniFile cache;
  view->cacheRead = cache.Load(view->cachePath);
  view->geometry = ReadTapGeometry(cache, c.mainSettings, panel.c_str(), c.resolutionTag, c.screenHeight);

  wchar_t pathValue[kTextCapacity];
  CopyText(pathValue, kTextCapacity, c.registry.ReadString(HKEY_LOCAL_MACHINE, view->panelKey.c_str(), L"Path"));
  ComposeDefinitionFiles(pathValue, c.registry.ReadString(HKEY_LOCAL_MACHINE, view->panelKey.c_str(), L"Skin"),
                         c.programFilesFolder, c.programFolder, panel.c_str(), &view->files);
  if (view->files.first[0] != L'\0') view->loaded[0] = view->definitions[0].Load(view->files.first);
  view->loaded[1] = view->definitions[1].Load(view->files.second);

  view->hotspots.clear();
  if (!cache.SelectSection(panel.c_str())) return;
  for (const IniEntry* entry = cache.CurrentEntry(); entry != nullptr;
       entry = cache.NextEntry() ? cache.CurrentEntry() : nullptr) {
    HotspotView hotspot;
    ReadHotspot(*view, *entry, &hotspot);
    view->hotspots.push_back(hotspot);
  }
}

std::wstring PassedOverReason(const PanelPageView& view, const HotspotView& hotspot) {
  if (hotspot.image.empty()) return L"no image value";
  if (!hotspot.shows) return L"null.png";
  if (hotspot.definedIn == 0) return L"not in [" + view.page + L"]";
  return std::wstring();
}
