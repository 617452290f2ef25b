/*
 * Builds the view of one page by joining three sources: the hotspot cache gives the ids and
 * rectangles, the registry the image values, and the two definition files the actions.
 * ReadPanelPage composes the paths, brings the cache up to date, loads the definition files and
 * then passes each cache entry to ReadHotspot. The registry, main settings and screen size come
 * from the shared gContext, so that has to be set up first.
 */
#include "tools/author/panel_page.h"

#include "homescreen/home_keys.h"
#include "layoutcache/hotspot_cache_builder.h"
#include "tapdispatch/invocation_context.h"
#include "tapdispatch/tap_steps.h"

#include <unordered_map>

namespace {

// The page section's entries of a definition file by key, the first of equal
// keys kept, as the INI store finds them (names equal with a-z raised): one
// pass for the page instead of one search of the file for each hotspot.
using PageEntries = std::unordered_map<std::wstring, const IniEntry*>;

// Raises a-z alone, so a letter such as é stays as it is and differs from É.
std::wstring Raised(const std::wstring& name) {
  std::wstring raised = name;
  for (wchar_t& c : raised) c = (c >= L'a' && c <= L'z') ? static_cast<wchar_t>(c - L'a' + L'A') : c;
  return raised;
}

// The values point at the file's own entries, so the maps are built after both definition files
// are loaded and are used before either is loaded again.
PageEntries PageSection(const IniFile& file, const std::wstring& page) {
  PageEntries entries;
  const std::wstring section = Raised(page);
  for (const IniEntry& entry : file.Entries()) {
    if (Raised(entry.section) == section) entries.emplace(Raised(entry.key), &entry);
  }
  return entries;
}

void ReadHotspot(PanelPageView& view, const PageEntries (&pages)[2], const IniEntry& entry, HotspotView* hotspot) {
  InvocationContext& c = gContext;
  hotspot->id = entry.key;
  hotspot->cacheLine = entry.line;
  hotspot->cacheRect = HotspotCacheRect(entry.value.c_str(), view.geometry.verticalOffset);
  hotspot->screenRect = ScreenRect(view, hotspot->cacheRect);
  hotspot->image = c.registry.ReadString(HKEY_LOCAL_MACHINE, view.pageKey.c_str(), hotspot->id.c_str());
  hotspot->shows = ImageValueShowsHotspot(hotspot->image.c_str());
  const std::wstring key = Raised(hotspot->id);
  const IniEntry* definition = nullptr;
  // FirstDefiningFile counts files from 0 and definedIn from 1: a key found in the second file (i
  // = 1) gives 2, and 0 is left to mean neither. The search ends at the first file that has the
  // key, so the first file wins when both define it.
  hotspot->definedIn = 1 + FirstDefiningFile(view.files, [&](int i, const wchar_t*) {
                         const auto found = pages[i].find(key);
                         if (found != pages[i].end()) definition = found->second;
                         return definition != nullptr;
                       });
  if (definition != nullptr) {
    hotspot->action = definition->value;
    hotspot->actionLine = definition->line;
  }
  hotspot->isGrid = definition != nullptr && NamesGrid(hotspot->action.c_str());
  if (hotspot->isGrid) {
    // A grid implies a definition was found, so definedIn is 1 or 2 here and the index is valid.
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
  // The sum is widened first, since two large LONG values could overflow. Halves are cut: 10 and
  // 21 give 15.
  p.x = static_cast<LONG>((static_cast<long long>(rect.left) + rect.right) / 2);
  p.y = static_cast<LONG>((static_cast<long long>(rect.top) + rect.bottom) / 2);
  return p;
}

IniFile* DefinitionsOf(PanelPageView& view, const HotspotView& hotspot) {
  if (hotspot.definedIn == 0) return nullptr;
  return &view.definitions[hotspot.definedIn - 1];
}

void ComposePanelPaths(const std::wstring& panel, const std::wstring& page, PanelPageView* view) {
  view->panel = panel;
  view->page = page;
  view->panelKey = PanelKeyPath(panel.c_str()).text;
  view->pageKey = PageKeyPath(panel.c_str(), page.c_str()).text;
  wchar_t layoutBase[kLayoutBaseCapacity];
  ComposeTapFiles(panel.c_str(), layoutBase, view->layoutPath, view->cachePath, view->expandedLayerId);
}

void ReadPanelPage(const std::wstring& panel, const std::wstring& page, PanelPageView* view) {
  InvocationContext& c = gContext;
  ComposePanelPaths(panel, page, view);
  IniFile cache;
  view->cacheRead = LoadCurrentHotspotCache(
      HotspotCacheRequest{view->layoutPath, view->cachePath, panel.c_str(), view->expandedLayerId}, cache);
  // The geometry is read from the cache, so this has to follow the refresh above.
  view->geometry = ReadTapGeometry(cache, c.mainSettings, panel.c_str(), c.resolutionTag, c.screenHeight);

  FindDefinitionFiles(panel.c_str(), view->panelKey.c_str(), &view->files);
  if (view->files.first[0] != L'\0') view->loaded[0] = view->definitions[0].Load(view->files.first);
  view->loaded[1] = view->definitions[1].Load(view->files.second);

  // Cleared before the early return, so a reused view keeps no hotspots of an earlier page when
  // the cache has no section for the panel.
  view->hotspots.clear();
  if (!cache.SelectSection(panel.c_str())) return;
  const PageEntries pages[2] = {PageSection(view->definitions[0], page), PageSection(view->definitions[1], page)};
  // The walk uses the cache's own cursor; nothing in the loop may select or search in cache, or
  // the walk would lose its place.
  for (const IniEntry* entry = cache.CurrentEntry(); entry != nullptr;
       entry = cache.NextEntry() ? cache.CurrentEntry() : nullptr) {
    HotspotView hotspot;
    ReadHotspot(*view, pages, *entry, &hotspot);
    view->hotspots.push_back(hotspot);
  }
}

// The first reason that holds is the one told: a hotspot with neither an image value nor a
// definition gives "no image value".
std::wstring PassedOverReason(const PanelPageView& view, const HotspotView& hotspot) {
  if (hotspot.image.empty()) return L"no image value";
  if (!hotspot.shows) return L"null.png";
  if (hotspot.definedIn == 0) return L"not in [" + view.page + L"]";
  return std::wstring();
}
