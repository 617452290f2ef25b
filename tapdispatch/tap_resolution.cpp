// Tap resolution: from the tapped panel, its page and the stylus point to a
// hotspot id, a feedback rectangle and an action text.
//
// Sources: the hotspot cache file (rectangles per panel, kept current by the
// cache builder), the registry under the home screen's panel and page keys
// (which hotspots show an image; where the panel definition file lies), the
// panel definition file (actions and grid references) and the [Offsets]
// section of the main settings file.
#include "tapdispatch/tap_resolution.h"

#include "homescreen/home_keys.h"
#include "platform/common/explanation.h"
#include "platform/common/explanation_text.h"
#include "platform/common/wide_text.h"
#include "settings/setting_source.h"
#include "tapdispatch/context_adapters.h"
#include "tapdispatch/grid_targets.h"
#include "tapdispatch/tap_rules.h"

#include <cstdint>
#include <cwchar>

namespace {

constexpr wchar_t kPageDefaultKey[] = L"default";  // page section key of the page default action

// Registry key paths of the tapped panel and of its current page.
struct TapKeys {
  HomeKeyPath panel;
  HomeKeyPath page;
};

std::wstring PageKeyText(const TapKeys& keys) { return RegistryKeyText(HKEY_LOCAL_MACHINE, keys.page.text); }

// Writes the page of this tap, composes the layout and cache paths and brings
// the cache file up to date.
void PrepareHotspotCache(const TapKeys& keys) {
  InvocationContext& c = gContext;
  ComposeExpandedLayerId(c.panelName, c.expandedLayerId, kTextCapacity);
  wchar_t layoutBase[kLayoutBaseCapacity];
  CopyText(layoutBase, kLayoutBaseCapacity, c.registry.ReadString(HKEY_LOCAL_MACHINE, kHomeKey,
                                                                   L"CPRFile"));
  c.registry.WriteString(HKEY_LOCAL_MACHINE, keys.panel.text, L"OrvalinkPage", c.pageName);
  ComposeLayoutPath(layoutBase, c.resolutionTag, c.layoutPath, kTextCapacity);
  ComposeHotspotCachePath(c.programFolder, c.panelName, c.resolutionTag, c.hotspotCachePath, kTextCapacity);
  EXPLAIN(L"tap: layout \"%ls\" (\"CPRFile\" under HKLM\\%ls: \"%ls\"%ls), cache \"%ls\", expanded layer \"%ls\"",
          c.layoutPath, kHomeKey, layoutBase, layoutBase[0] == L'\0' ? L", not set" : L"", c.hotspotCachePath,
          c.expandedLayerId);
  BuildHotspotCache();
  const bool loaded = c.hotspotCache.Load(c.hotspotCachePath);
  EXPLAIN(L"tap: cache \"%ls\" %ls", c.hotspotCachePath,
          loaded ? L"read" : L"cannot be read: no hotspots, the action comes from the page default");
}

// Titanium mode moves the stylus into the plug-in's own coordinates and takes
// the offset keyed by the resolution; otherwise the offset is per panel.
// Returns the vertical offset; the adjusted stylus y is stored in gContext.
int32_t AdjustStylus() {
  InvocationContext& c = gContext;
  const TapGeometry g = ReadTapGeometry(c.hotspotCache, c.mainSettings, c.panelName, c.resolutionTag, c.screenHeight);
  if (!g.titanium) {
    EXPLAIN(L"tap: not titanium (titanium=%d, %ls): the stylus stays at y %d; offset [Offsets] \"%ls\" = %d (%ls)",
            static_cast<int>(g.titaniumValue), SettingSource(c.hotspotCache, g.titaniumEntry).c_str(),
            static_cast<int>(c.stylus.y), g.offsetKey.c_str(), static_cast<int>(g.verticalOffset),
            SettingSource(c.mainSettings).c_str());
    return g.verticalOffset;
  }
  const LONG unadjustedY = c.stylus.y;
  c.stylus.y = WrapAdd(c.stylus.y, static_cast<LONG>(0u - static_cast<uint32_t>(g.stylusShift)));
  EXPLAIN(L"tap: titanium (titanium %ls, %ls; a missing value counts as 1): pluginheight %d (%ls), stylus y %d - "
          L"(%d/2 - %d/2) = %d; offset [Offsets] \"%ls\" = %d (%ls)",
          g.titaniumEntry == nullptr ? L"not set" : L"= 1", SettingSource(c.hotspotCache, g.titaniumEntry).c_str(),
          static_cast<int>(g.pluginHeight), SettingSource(c.hotspotCache, g.heightEntry).c_str(),
          static_cast<int>(unadjustedY), static_cast<int>(c.screenHeight), static_cast<int>(g.pluginHeight),
          static_cast<int>(c.stylus.y), g.offsetKey.c_str(), static_cast<int>(g.verticalOffset),
          SettingSource(c.mainSettings).c_str());
  return g.verticalOffset;
}

// A hotspot shows nothing when its image value is empty or names "null.png".
bool ShowsImage(const TapKeys& keys, const wchar_t* hotspotId) {
  const wchar_t* image = gContext.registry.ReadString(HKEY_LOCAL_MACHINE, keys.page.text, hotspotId);
  const bool shows = ImageValueShowsHotspot(image);
  if (!Explaining()) return shows;
  if (image[0] == L'\0') {
    ExplainLine(L"scan: \"%ls\" has no image value \"%ls\" under %ls (or it is empty): passed over", hotspotId,
                hotspotId, PageKeyText(keys).c_str());
  } else {
    ExplainLine(L"scan: \"%ls\" image value \"%ls\" under %ls%ls", hotspotId, image, PageKeyText(keys).c_str(),
                shows ? L"" : L" holds \"null.png\" (letter case counts): passed over");
  }
  return shows;
}

bool DefinitionFileHas(const wchar_t* path, const wchar_t* hotspotId) {
  InvocationContext& c = gContext;
  CopyText(c.panelDefinitionPath, kTextCapacity, path);
  const bool loaded = c.panelDefinitions.Load(c.panelDefinitionPath);
  const bool has = c.panelDefinitions.HasEntry(c.pageName, hotspotId);
  if (!Explaining()) return has;
  if (!loaded) {
    ExplainLine(L"scan: definition file \"%ls\" is missing or unreadable", path);
  } else if (has) {
    ExplainLine(L"scan: \"%ls\" is in [%ls] of \"%ls\" (line %d): taken", hotspotId, c.pageName, path,
                c.panelDefinitions.CurrentEntry()->line);
  } else {
    const bool hasSection = c.panelDefinitions.FindEntry(c.pageName, L"") != nullptr;
    ExplainLine(L"scan: \"%ls\" is not in [%ls] of \"%ls\"%ls", hotspotId, c.pageName, path,
                hasSection ? L"" : L", which has no such section");
  }
  return has;
}

// The panel folder's skin file first, then the program folder's panel file.
// The store keeps the last file loaded.
bool IsDefined(const TapKeys& keys, const wchar_t* hotspotId) {
  InvocationContext& c = gContext;
  DefinitionFiles files;
  wchar_t pathValue[kTextCapacity];
  CopyText(pathValue, kTextCapacity, c.registry.ReadString(HKEY_LOCAL_MACHINE, keys.panel.text, L"Path"));
  if (pathValue[0] == L'\0') FetchSpecialFolders();  // the default folder is in Program Files
  ComposeDefinitionFiles(pathValue, c.registry.ReadString(HKEY_LOCAL_MACHINE, keys.panel.text, L"Skin"),
                         c.programFilesFolder, c.programFolder, c.panelName, &files);
  EXPLAIN(L"scan: panel folder \"%ls\", skin \"%ls\" (Path and Skin under %ls; an empty one gives the default)",
          files.folder, files.skin, RegistryKeyText(HKEY_LOCAL_MACHINE, keys.panel.text).c_str());
  if (files.first[0] != L'\0' && DefinitionFileHas(files.first, hotspotId)) return true;
  return DefinitionFileHas(files.second, hotspotId);
}

// Scans the panel's hotspots in file order; the first one under the stylus
// that shows an image and is defined for the page is taken. Returns false
// when none is.
bool FindHotspot(const TapKeys& keys, int32_t verticalOffset, TapResult& result) {
  IniFile& cache = gContext.hotspotCache;
  if (!cache.SelectSection(gContext.panelName)) {
    EXPLAIN(L"scan: the cache has no hotspots in [%ls]", gContext.panelName);
    return false;
  }
  for (const IniEntry* entry = cache.CurrentEntry(); entry != nullptr;
       entry = cache.NextEntry() ? cache.CurrentEntry() : nullptr) {
    const RECT rect = HotspotCacheRect(entry->value.c_str(), verticalOffset);
    const bool inside = PtInRect(&rect, gContext.stylus) != FALSE;
    EXPLAIN(L"scan: \"%ls\" (cache line %d: %ls, offset %d) covers %ls: the stylus %d,%d is %ls", entry->key.c_str(),
            entry->line, entry->value.c_str(), static_cast<int>(verticalOffset), RectText(rect).c_str(),
            static_cast<int>(gContext.stylus.x), static_cast<int>(gContext.stylus.y), inside ? L"inside" : L"outside");
    if (!inside) continue;
    CopyText(result.hotspotId, kTextCapacity, entry->key.c_str());
    if (ShowsImage(keys, result.hotspotId) && IsDefined(keys, result.hotspotId)) {
      result.hotspotRect = rect;
      return true;
    }
    result.hotspotId[0] = L'\0';
  }
  return false;
}

// Where the page default came from: the page's "default" key of the loaded
// definition file, else "ACTIONURLORV" under the page key.
std::wstring PageDefaultSource(const TapKeys& keys, const IniEntry* found, const wchar_t* registryDefault) {
  const IniFile& definitions = gContext.panelDefinitions;
  if (found != nullptr) {
    return L"\"default\" in [" + std::wstring(gContext.pageName) + L"], " + SettingSource(definitions, found);
  }
  const std::wstring loaded = definitions.FilePath()[0] != L'\0'
                                  ? L"no \"default\" in [" + std::wstring(gContext.pageName) + L"] of \"" +
                                        definitions.FilePath() + L"\""
                                  : std::wstring(L"no definition file loaded, as no hotspot got that far");
  const std::wstring registry = registryDefault[0] != L'\0' ? L"\"ACTIONURLORV\" under "
                                                            : L"and no \"ACTIONURLORV\" under ";
  return loaded + L"; " + registry + PageKeyText(keys);
}

void ExplainActionSource(const TapKeys& keys, const wchar_t* hotspotAction, const wchar_t* pageDefault,
                         const IniEntry* pageDefaultEntry, const wchar_t* registryDefault) {
  if (!Explaining()) return;
  const std::wstring pageDefaultSource = PageDefaultSource(keys, pageDefaultEntry, registryDefault);
  IniFile& definitions = gContext.panelDefinitions;
  const InvocationContext& c = gContext;
  if (hotspotAction[0] != L'\0' && EqualNoCase(definitions.CurrentEntry()->key.c_str(), kPageDefaultKey)) {
    ExplainLine(L"action: the page default \"%ls\" (\"default\" in [%ls], %ls)", hotspotAction, c.pageName,
                SettingSource(definitions).c_str());
  } else if (hotspotAction[0] != L'\0') {
    ExplainLine(L"action: \"%ls\" in [%ls], %ls: \"%ls\"", definitions.CurrentEntry()->key.c_str(), c.pageName,
                SettingSource(definitions).c_str(), hotspotAction);
  } else if (pageDefault[0] != L'\0') {
    ExplainLine(L"action: the page default \"%ls\" (%ls)", pageDefault, pageDefaultSource.c_str());
  } else {
    ExplainLine(L"action: none (%ls): nothing to do", pageDefaultSource.c_str());
  }
}

// The action: the hotspot's own value (or its grid entry), else the page's
// "default" key of the loaded definition file, else "ACTIONURLORV".
bool ChooseAction(const TapKeys& keys, LONG feedbackShift, TapResult& result) {
  InvocationContext& c = gContext;
  IniFile& definitions = c.panelDefinitions;
  wchar_t registryDefault[kTextCapacity];
  CopyText(registryDefault, kTextCapacity,
           c.registry.ReadString(HKEY_LOCAL_MACHINE, keys.page.text, L"ACTIONURLORV"));
  wchar_t pageDefault[kTextCapacity];
  CopyText(pageDefault, kTextCapacity, definitions.GetString(c.pageName, kPageDefaultKey, registryDefault));
  const IniEntry* pageDefaultEntry = definitions.CurrentEntry();

  CopyText(result.actionText, kTextCapacity, definitions.GetString(c.pageName, result.hotspotId, L""));
  ExplainActionSource(keys, result.actionText, pageDefault, pageDefaultEntry, registryDefault);
  if (result.actionText[0] == L'\0') CopyText(result.actionText, kTextCapacity, pageDefault);
  if (result.actionText[0] == L'\0') return false;

  const bool isHotspot = std::wcscmp(result.hotspotId, kNoHotspotId) != 0;
  const IniEntry* found = definitions.CurrentEntry();
  if (isHotspot && found != nullptr && ContainsText(found->value.c_str(), L"[")) {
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
    CopyText(result.actionText, kTextCapacity, pageDefault);
    SetRect(&result.feedbackRect, 0, 0, 0, 0);
    EXPLAIN(L"action: the grid gave none: the page default \"%ls\" (%ls)%ls", pageDefault,
            PageDefaultSource(keys, pageDefaultEntry, registryDefault).c_str(),
            pageDefault[0] == L'\0' ? L": nothing to do" : L"");
  }
  return result.actionText[0] != L'\0';
}

}  // namespace

bool ResolveTap(TapResult& result) {
  InvocationContext& c = gContext;
  result = TapResult{};
  if (!IsUsablePanelName(c.panelName)) {
    EXPLAIN(L"tap: panel name \"%ls\" is empty, holds a backslash, a slash, a control character or one of "
            L"< > : \" | ? *, or is \".\" or \"..\": nothing is done",
            c.panelName);
    return false;
  }

  const TapKeys keys = {PanelKeyPath(c.panelName), PageKeyPath(c.panelName, c.pageName)};
  PrepareHotspotCache(keys);

  const LONG unadjustedY = c.stylus.y;
  const int32_t verticalOffset = AdjustStylus();
  const LONG feedbackShift =
      static_cast<LONG>(static_cast<uint32_t>(unadjustedY) - static_cast<uint32_t>(c.stylus.y));

  if (FindHotspot(keys, verticalOffset, result)) {
    result.feedbackRect = MovedDown(result.hotspotRect, feedbackShift);
  } else {
    CopyText(result.hotspotId, kTextCapacity, kNoHotspotId);
    EXPLAIN(L"scan: no hotspot taken: hotspot id \"%ls\"", kNoHotspotId);
  }
  const bool found = ChooseAction(keys, feedbackShift, result);
  if (found) {
    EXPLAIN(L"tap: hotspot \"%ls\", action \"%ls\", feedback rectangle %ls", result.hotspotId, result.actionText,
            IsRectEmpty(&result.feedbackRect) ? L"none" : RectText(result.feedbackRect).c_str());
  }
  return found;
}
