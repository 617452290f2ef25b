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
#include "platform/common/wide_text.h"
#include "tapdispatch/context_adapters.h"
#include "tapdispatch/grid_targets.h"

#include <cstdint>
#include <cwchar>

namespace {

constexpr wchar_t kPageDefaultKey[] = L"default";  // page section key of the page default action
constexpr size_t kLayoutBaseCapacity = 34;               // "CPRFile": 33 characters

// Registry key paths of the tapped panel and of its current page.
struct TapKeys {
  HomeKeyPath panel;
  HomeKeyPath page;
};

// Sums on cache and screen coordinates wrap as on the device instead of
// overflowing.
LONG WrapAdd(LONG a, LONG b) {
  return static_cast<LONG>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

RECT MovedDown(const RECT& rect, LONG by) {
  RECT moved;
  SetRect(&moved, rect.left, WrapAdd(rect.top, by), rect.right, WrapAdd(rect.bottom, by));
  return moved;
}

// Control characters: U+0000-U+001F, U+007F-U+009F.
bool HoldsControlCharacter(const wchar_t* name) {
  for (; *name != L'\0'; ++name) {
    const unsigned code = static_cast<unsigned>(*name);
    if (code < 0x20 || (code >= 0x7F && code <= 0x9F)) return true;
  }
  return false;
}

// A panel name becomes a registry key name and part of file paths. An empty
// name would be the home screen's own key and a cache named "_<W>x<H>.dat";
// one that holds a separator or is "." or ".." names no key under the home
// screen's key and would lead the cache file out of the program folder; a
// control character makes a file name that Windows refuses.
bool IsUsablePanelName(const wchar_t* name) {
  if (name[0] == L'\0' || HoldsControlCharacter(name)) return false;
  if (ContainsText(name, L"\\") || ContainsText(name, L"/")) return false;
  return std::wcscmp(name, L".") != 0 && std::wcscmp(name, L"..") != 0;
}

// Writes the page of this tap, composes the layout and cache paths and brings
// the cache file up to date.
void PrepareHotspotCache(const TapKeys& keys) {
  InvocationContext& c = gContext;
  FormatText(c.expandedLayerId, kTextCapacity, L"%lsExpanded", c.panelName);
  wchar_t layoutBase[kLayoutBaseCapacity];
  CopyText(layoutBase, kLayoutBaseCapacity, c.registry.ReadString(HKEY_LOCAL_MACHINE, kHomeKey,
                                                                   L"CPRFile"));
  c.registry.WriteString(HKEY_LOCAL_MACHINE, keys.panel.text, L"OrvalinkPage", c.pageName);
  FormatText(c.layoutPath, kTextCapacity, L"\\Windows\\%ls_%ls.cpr", layoutBase, c.resolutionTag);
  FormatText(c.hotspotCachePath, kTextCapacity, L"%ls%ls_%ls.dat", c.programFolder, c.panelName,
             c.resolutionTag);
  BuildHotspotCache();
  c.hotspotCache.Load(c.hotspotCachePath);
}

// Titanium mode moves the stylus into the plug-in's own coordinates and takes
// the offset keyed by the resolution; otherwise the offset is per panel.
// Returns the vertical offset; the adjusted stylus y is stored in gContext.
int32_t AdjustStylus() {
  InvocationContext& c = gContext;
  if (c.hotspotCache.GetInt(L"Titanium", L"titanium", 1) != 1) {
    wchar_t key[2 * kTextCapacity];
    FormatText(key, 2 * kTextCapacity, L"%ls_%ls", c.panelName, c.resolutionTag);
    return c.mainSettings.GetInt(L"Offsets", key, 0);
  }
  const int32_t pluginHeight = c.hotspotCache.GetInt(L"Titanium", L"pluginheight", 140);
  // Both halvings round toward zero, as C++ integer division does.
  const int32_t shift = c.screenHeight / 2 - pluginHeight / 2;
  c.stylus.y = WrapAdd(c.stylus.y, static_cast<LONG>(0u - static_cast<uint32_t>(shift)));
  return c.mainSettings.GetInt(L"Offsets", c.resolutionTag, 0);
}

// "x,y,w,h" read field by field as _wtol does; a missing field is 0. Each
// field is read where the previous one's comma left off.
RECT HotspotRect(const IniText& value, int32_t verticalOffset) {
  LONG number[4] = {0, 0, 0, 0};
  const wchar_t* at = value.c_str();
  for (int i = 0; i < 4 && at != nullptr; ++i) {
    const wchar_t* end = at;
    number[i] = static_cast<LONG>(WideToLong(at, &end));
    at = std::wcschr(end, L',');
    if (at != nullptr) ++at;
  }
  const LONG top = WrapAdd(number[1], verticalOffset);
  RECT rect;
  SetRect(&rect, number[0], top, WrapAdd(number[0], number[2]), WrapAdd(top, number[3]));
  return rect;
}

// A hotspot shows nothing when its image value is empty or names "null.png".
bool ShowsImage(const TapKeys& keys, const wchar_t* hotspotId) {
  const wchar_t* image = gContext.registry.ReadString(HKEY_LOCAL_MACHINE, keys.page.text, hotspotId);
  return image[0] != L'\0' && !ContainsText(image, L"null.png");
}

bool DefinitionFileHas(const wchar_t* path, const wchar_t* hotspotId) {
  InvocationContext& c = gContext;
  CopyText(c.panelDefinitionPath, kTextCapacity, path);
  c.panelDefinitions.Load(c.panelDefinitionPath);
  return c.panelDefinitions.HasEntry(c.pageName, hotspotId);
}

// The panel folder's skin file first, then the program folder's panel file.
// The store keeps the last file loaded.
bool IsDefined(const TapKeys& keys, const wchar_t* hotspotId) {
  InvocationContext& c = gContext;
  wchar_t folder[kTextCapacity];
  CopyText(folder, kTextCapacity, c.registry.ReadString(HKEY_LOCAL_MACHINE, keys.panel.text, L"Path"));
  if (folder[0] == L'\0') {
    FormatText(folder, kTextCapacity, L"%ls\\%ls", c.programFilesFolder, c.panelName);
  }
  wchar_t skin[kTextCapacity];
  CopyText(skin, kTextCapacity, c.registry.ReadString(HKEY_LOCAL_MACHINE, keys.panel.text, L"Skin"));
  if (skin[0] == L'\0') CopyText(skin, kTextCapacity, c.panelName);

  wchar_t path[kTextCapacity];
  if (folder[0] != L'\0') {
    FormatText(path, kTextCapacity, L"%ls\\%ls.orv", folder, skin);
    if (DefinitionFileHas(path, hotspotId)) return true;
  }
  FormatText(path, kTextCapacity, L"%ls%ls.orv", c.programFolder, c.panelName);
  return DefinitionFileHas(path, hotspotId);
}

// Scans the panel's hotspots in file order; the first one under the stylus
// that shows an image and is defined for the page is taken. Returns false
// when none is.
bool FindHotspot(const TapKeys& keys, int32_t verticalOffset, TapResult& result) {
  IniFile& cache = gContext.hotspotCache;
  if (!cache.SelectSection(gContext.panelName)) return false;
  for (const IniEntry* entry = cache.CurrentEntry(); entry != nullptr;
       entry = cache.NextEntry() ? cache.CurrentEntry() : nullptr) {
    const RECT rect = HotspotRect(entry->value, verticalOffset);
    if (!PtInRect(&rect, gContext.stylus)) continue;
    CopyText(result.hotspotId, kTextCapacity, entry->key.c_str());
    if (ShowsImage(keys, result.hotspotId) && IsDefined(keys, result.hotspotId)) {
      result.hotspotRect = rect;
      return true;
    }
    result.hotspotId[0] = L'\0';
  }
  return false;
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

  CopyText(result.actionText, kTextCapacity, definitions.GetString(c.pageName, result.hotspotId, L""));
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
  }
  return result.actionText[0] != L'\0';
}

}  // namespace

bool ResolveTap(TapResult& result) {
  InvocationContext& c = gContext;
  result = TapResult{};
  if (!IsUsablePanelName(c.panelName)) return false;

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
  }
  return ChooseAction(keys, feedbackShift, result);
}
