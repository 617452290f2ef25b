#include "tapdispatch/tap_rules.h"

#include <cwchar>

namespace {

// Control characters (U+0000-U+001F, U+007F-U+009F) and the characters
// that the phone's file system (as Windows') stores in no file name.
bool HoldsCharacterNoFileNameHolds(const wchar_t* name) {
  for (; *name != L'\0'; ++name) {
    const unsigned code = static_cast<unsigned>(*name);
    if (code < 0x20 || (code >= 0x7F && code <= 0x9F)) return true;
    if (std::wcschr(L"<>:\"|?*", *name) != nullptr) return true;
  }
  return false;
}

}  // namespace

// An empty name would be the home screen's own key and a cache named
// "_<W>x<H>.dat"; one that holds a separator or is "." or ".." names no key
// under the home screen's key and would lead the cache file out of the
// program folder; a control character or one of < > : " | ? * makes a cache
// file name that the file system refuses.
bool IsUsablePanelName(const wchar_t* name) {
  if (name[0] == L'\0' || HoldsCharacterNoFileNameHolds(name)) return false;
  if (ContainsText(name, L"\\") || ContainsText(name, L"/")) return false;
  return std::wcscmp(name, L".") != 0 && std::wcscmp(name, L"..") != 0;
}

void ComposeExpandedLayerId(const wchar_t* panelName, wchar_t* id, size_t capacity) {
  JoinText(id, capacity, {panelName, L"Expanded"});
}

void ComposeLayoutPath(const wchar_t* layoutBase, const wchar_t* resolutionTag, wchar_t* path,
                       size_t capacity) {
  JoinText(path, capacity, {L"\\Windows\\", layoutBase, L"_", resolutionTag, L".cpr"});
}

void ComposeHotspotCachePath(const wchar_t* programFolder, const wchar_t* panelName,
                             const wchar_t* resolutionTag, wchar_t* path, size_t capacity) {
  JoinText(path, capacity, {programFolder, panelName, L"_", resolutionTag, L".dat"});
}

LONG WrapAdd(LONG a, LONG b) {
  return static_cast<LONG>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

RECT MovedDown(const RECT& rect, LONG by) {
  RECT moved;
  SetRect(&moved, rect.left, WrapAdd(rect.top, by), rect.right, WrapAdd(rect.bottom, by));
  return moved;
}

TapGeometry ReadTapGeometry(IniFile& hotspotCache, IniFile& mainSettings, const wchar_t* panelName,
                            const wchar_t* resolutionTag, int screenHeight) {
  TapGeometry geometry;
  geometry.titaniumValue = hotspotCache.GetInt(L"Titanium", L"titanium", 1);
  geometry.titaniumEntry = hotspotCache.CurrentEntry();
  geometry.titanium = geometry.titaniumValue == 1;
  if (!geometry.titanium) {
    wchar_t key[2 * kTextCapacity];
    JoinText(key, 2 * kTextCapacity, {panelName, L"_", resolutionTag});
    geometry.offsetKey = key;
    geometry.verticalOffset = mainSettings.GetInt(L"Offsets", key, 0);
    return geometry;
  }
  geometry.pluginHeight = hotspotCache.GetInt(L"Titanium", L"pluginheight", 140);
  geometry.heightEntry = hotspotCache.CurrentEntry();
  // Both halvings round toward zero, as C++ integer division does.
  geometry.stylusShift = screenHeight / 2 - geometry.pluginHeight / 2;
  geometry.offsetKey = resolutionTag;
  geometry.verticalOffset = mainSettings.GetInt(L"Offsets", resolutionTag, 0);
  return geometry;
}

RECT HotspotCacheRect(const wchar_t* value, int32_t verticalOffset) {
  LONG number[4] = {0, 0, 0, 0};
  const wchar_t* at = value;
  for (int i = 0; i < 4 && at != nullptr; ++i) {
    const wchar_t* end = at;
    number[i] = static_cast<LONG>(WideToLong(at, &end));
    at = *end == L',' ? end : std::wcschr(end, L',');
    if (at != nullptr) ++at;
  }
  const LONG top = WrapAdd(number[1], verticalOffset);
  RECT rect;
  SetRect(&rect, number[0], top, WrapAdd(number[0], number[2]), WrapAdd(top, number[3]));
  return rect;
}

bool HotspotCacheColumnsHold(const wchar_t* value, LONG x) {
  const wchar_t* end = value;
  const LONG left = static_cast<LONG>(WideToLong(value, &end));
  // A number holds no comma, so the comma after a field is the first one
  // from where the field starts, as HotspotCacheRect finds it.
  const wchar_t* at = *end == L',' ? end : std::wcschr(end, L',');
  if (at != nullptr) at = std::wcschr(at + 1, L',');
  const LONG width = at != nullptr ? static_cast<LONG>(WideToLong(at + 1, &end)) : 0;
  return x >= left && x < WrapAdd(left, width);
}

bool ImageValueShowsHotspot(const wchar_t* imageValue) {
  return imageValue[0] != L'\0' && !ContainsText(imageValue, L"null.png");
}

bool NamesGrid(const wchar_t* definitionValue) {
  return definitionValue != nullptr && wcschr(definitionValue, L'[') != nullptr;
}

void ComposeDefinitionFiles(const wchar_t* pathValue, const wchar_t* skinValue,
                            const wchar_t* programFilesFolder, const wchar_t* programFolder,
                            const wchar_t* panelName, DefinitionFiles* files) {
  CopyText(files->folder, kTextCapacity, pathValue);
  if (files->folder[0] == L'\0') {
    JoinText(files->folder, kTextCapacity, {programFilesFolder, L"\\", panelName});
  }
  CopyText(files->skin, kTextCapacity, skinValue);
  if (files->skin[0] == L'\0') CopyText(files->skin, kTextCapacity, panelName);
  files->first[0] = L'\0';
  if (files->folder[0] != L'\0') {
    JoinText(files->first, kTextCapacity, {files->folder, L"\\", files->skin, L".orv"});
  }
  JoinText(files->second, kTextCapacity, {programFolder, panelName, L".orv"});
}
