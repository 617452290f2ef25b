// Tap resolution: from the tapped panel, its page and the stylus point to a
// hotspot id, a feedback rectangle and an action text.
//
// Sources: the hotspot cache file (rectangles per panel, kept current by the
// cache builder), the registry under the home screen's panel and page keys
// (which hotspots show an image; where the panel definition file lies), the
// panel definition file (actions and grid references) and the [Offsets]
// section of the main settings file.
//
// The steps, in order: the panel name, the cache, the stylus, the scan of the
// hotspots, the action. What each step saw and chose is told by
// tap_resolution_explain.cpp.
#include "tapdispatch/tap_resolution.h"

#include "homescreen/home_keys.h"
#include "platform/common/explanation.h"
#include "platform/common/wide_text.h"
#include "settings/ini_section_scan.h"
#include "tapdispatch/context_adapters.h"
#include "tapdispatch/grid_targets.h"
#include "tapdispatch/hotspot_cache_bytes.h"
#include "tapdispatch/tap_resolution_explain.h"
#include "tapdispatch/tap_rules.h"
#include "tapdispatch/tap_steps.h"
#include "tapdispatch/tap_store_loading.h"

#include <cstdint>
#include <cwchar>
#include <string>

namespace {

// Registry key paths of the tapped panel and of its current page.
struct TapKeys {
  HomeKeyPath panel;
  HomeKeyPath page;
};

// Writes the page of this tap, composes the layout and cache paths and brings
// the cache file up to date.
void PrepareHotspotCache(const TapKeys& keys) {
  InvocationContext& c = gContext;
  wchar_t layoutBase[kLayoutBaseCapacity];
  ComposeTapFiles(c.panelName, layoutBase, c.layoutPath, c.hotspotCachePath, c.expandedLayerId);
  c.registry.WriteString(HKEY_LOCAL_MACHINE, keys.panel.text, L"OrvalinkPage", c.pageName);
  ExplainTapFiles(layoutBase);
  ExplainCacheRead(LoadCurrentHotspotCache(ContextCacheRequest(), c.hotspotCache));
}

// Titanium mode moves the stylus in gContext up into the plug-in's own
// coordinates (the geometry's offset is keyed by the resolution then,
// otherwise by the panel). Returns how far it moved: a cache rectangle shows
// that much lower on the screen.
LONG MoveStylusIntoCache(const TapGeometry& g) {
  InvocationContext& c = gContext;
  const LONG unadjustedY = c.stylus.y;
  if (g.titanium) c.stylus.y = WrapAdd(c.stylus.y, static_cast<LONG>(0u - static_cast<uint32_t>(g.stylusShift)));
  ExplainStylus(g, unadjustedY);
  return static_cast<LONG>(static_cast<uint32_t>(unadjustedY) - static_cast<uint32_t>(c.stylus.y));
}

// A hotspot shows nothing when its image value is empty or names "null.png".
bool ShowsImage(const TapKeys& keys, const wchar_t* hotspotId) {
  const wchar_t* image = gContext.registry.ReadString(HKEY_LOCAL_MACHINE, keys.page.text, hotspotId);
  const bool shows = ImageValueShowsHotspot(image);
  ExplainImageValue(keys.page.text, hotspotId, image, shows);
  return shows;
}

// The hotspot's entry of the page in the file, or null; it stays valid
// while the store holds that file.
const IniEntry* DefinitionFileEntry(const wchar_t* path, const wchar_t* hotspotId) {
  InvocationContext& c = gContext;
  CopyText(c.panelDefinitionPath, kTextCapacity, path);
  const bool loaded = LoadTapStore(c.panelDefinitions, c.panelDefinitionPath);
  const bool has = c.panelDefinitions.HasEntry(c.pageName, hotspotId);
  ExplainDefinitionFile(path, hotspotId, loaded, has);
  return has ? c.panelDefinitions.CurrentEntry() : nullptr;
}

// The panel folder's skin file first, then the program folder's panel file.
// The store keeps the last file loaded. The hotspot's entry, or null.
const IniEntry* DefinitionOf(const TapKeys& keys, const wchar_t* hotspotId) {
  DefinitionFiles files;
  FindDefinitionFiles(gContext.panelName, keys.panel.text, &files);
  ExplainDefinitionFiles(keys.panel.text, files);
  const IniEntry* entry = nullptr;
  FirstDefiningFile(files, [hotspotId, &entry](int, const wchar_t* path) {
    entry = DefinitionFileEntry(path, hotspotId);
    return entry != nullptr;
  });
  return entry;
}

// Scans the panel's hotspots in file order; the first one under the stylus
// that shows an image and is defined for the page is taken. Returns its
// entry of the definition file, or null when none is taken.
const IniEntry* FindHotspot(const TapKeys& keys, int32_t verticalOffset, TapResult& result) {
  // Unexplained (or explained to receivers of decisions only), a line whose
  // columns miss the stylus is passed over unread (in the file's bytes while
  // they can be read so), and one that misses it is not told.
  const bool everyLine = ExplainingEveryLine();
  const HotspotCacheXTest test{gContext.stylus.x};
  IniTestedSectionScan<HotspotCacheXTest> scan(gContext.hotspotCache, everyLine ? nullptr : &test);
  if (!scan.Start(gContext.panelName)) {
    ExplainNoCacheSection();
    return nullptr;
  }
  for (const IniEntry* entry = scan.Next(); entry != nullptr; entry = scan.Next()) {
    if (!everyLine && !HotspotCacheColumnsHold(entry->value.c_str(), gContext.stylus.x)) continue;
    const RECT rect = HotspotCacheRect(entry->value.c_str(), verticalOffset);
    const bool inside = PtInRect(&rect, gContext.stylus) != FALSE;
    if (inside || everyLine) ExplainCacheLine(*entry, verticalOffset, rect, inside);
    if (!inside) continue;
    CopyText(result.hotspotId, kTextCapacity, entry->key.c_str());
    const IniEntry* definition = ShowsImage(keys, result.hotspotId) ? DefinitionOf(keys, result.hotspotId) : nullptr;
    if (definition != nullptr) {
      result.hotspotRect = rect;
      return definition;
    }
    result.hotspotId[0] = L'\0';
  }
  return nullptr;
}

// The page default: the page's "default" key of the loaded definition file,
// else "ACTIONURLORV" under the page key.
void ReadPageDefault(const TapKeys& keys, PageDefault& pageDefault) {
  InvocationContext& c = gContext;
  CopyText(pageDefault.registryValue, kTextCapacity,
           c.registry.ReadString(HKEY_LOCAL_MACHINE, keys.page.text, L"ACTIONURLORV"));
  CopyText(pageDefault.text, kTextCapacity,
           c.panelDefinitions.GetString(c.pageName, kPageDefaultKey, pageDefault.registryValue));
  pageDefault.entry = c.panelDefinitions.CurrentEntry();
}

// The action: the hotspot's own value (or its grid entry), else the page
// default. The hotspot's entry is the one the scan found it defined by;
// without one, the page's entry of the tap's id is looked up.
bool ChooseAction(const TapKeys& keys, LONG feedbackShift, const IniEntry* definition, TapResult& result) {
  InvocationContext& c = gContext;
  IniFile& definitions = c.panelDefinitions;
  PageDefault pageDefault;
  ReadPageDefault(keys, pageDefault);

  // The value as a lookup's result holds it: cut to the same length.
  static_assert(kTextCapacity <= kIniTextResult, "a lookup's result is not cut shorter than the action text");
  if (definition == nullptr) {
    CopyText(result.actionText, kTextCapacity, definitions.GetString(c.pageName, result.hotspotId, L""));
    definition = definitions.CurrentEntry();
  } else {
    CopyText(result.actionText, kTextCapacity, definition->value.c_str());
  }
  ExplainActionSource(keys.page.text, result.actionText, definition, pageDefault);
  if (result.actionText[0] == L'\0') CopyText(result.actionText, kTextCapacity, pageDefault.text);
  if (result.actionText[0] == L'\0') return false;

  const bool isHotspot = std::wcscmp(result.hotspotId, kNoHotspotId) != 0;
  const IniEntry* found = definition;
  if (isHotspot && found != nullptr && NamesGrid(found->value.c_str())) {
    const std::wstring reference = found->value;  // the walk below moves the cursor
    result.actionText[0] = L'\0';
    RECT target;
    if (ResolveGridTarget(definitions, reference.c_str(), result.hotspotRect, c.stylus,
                          result.actionText, kTextCapacity, target)) {
      result.feedbackRect = MovedDown(target, feedbackShift);
    }
  }
  if (!isHotspot) SetRect(&result.feedbackRect, 0, 0, 0, 0);
  if (result.actionText[0] == L'\0') {
    CopyText(result.actionText, kTextCapacity, pageDefault.text);
    SetRect(&result.feedbackRect, 0, 0, 0, 0);
    ExplainGridGaveNone(keys.page.text, pageDefault);
  }
  return result.actionText[0] != L'\0';
}

}  // namespace

bool ResolveTap(TapResult& result) {
  InvocationContext& c = gContext;
  result = TapResult{};
  if (!IsUsablePanelName(c.panelName)) {
    ExplainUnusablePanelName();
    return false;
  }

  const TapKeys keys = {PanelKeyPath(c.panelName), PageKeyPath(c.panelName, c.pageName)};
  PrepareHotspotCache(keys);

  const TapGeometry geometry =
      ReadTapGeometry(c.hotspotCache, c.mainSettings, c.panelName, c.resolutionTag, c.screenHeight);
  const LONG feedbackShift = MoveStylusIntoCache(geometry);

  const IniEntry* definition = FindHotspot(keys, geometry.verticalOffset, result);
  if (definition != nullptr) {
    result.feedbackRect = MovedDown(result.hotspotRect, feedbackShift);
  } else {
    CopyText(result.hotspotId, kTextCapacity, kNoHotspotId);
    ExplainNoHotspotTaken();
  }
  const bool found = ChooseAction(keys, feedbackShift, definition, result);
  if (found) ExplainTapResult(result);
  return found;
}
