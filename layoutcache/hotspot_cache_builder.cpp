// Keeps the hotspot cache file current: compares the last-write times of the
// cache and the layout file and, when the cache is missing or not newer,
// walks the layout and writes the cache anew.
#include "layoutcache/hotspot_cache_builder.h"

#include "layoutcache/hotspot_collector.h"
#include "layoutcache/hotspot_cache_file.h"
#include "layoutcache/xml_document.h"
#include "platform/common/wide_text.h"
#include "platform/platform.h"

namespace {

bool ReadLastWriteTime(const wchar_t* path, FILETIME* lastWrite) {
  HANDLE file = CreateFileW(path, GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                            nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  BOOL known = GetFileTime(file, nullptr, nullptr, lastWrite);
  CloseHandle(file);
  return known != FALSE;
}

// Equal times rebuild. A layout whose time cannot be read also rebuilds: a
// layout the loader cannot read either writes nothing, so the cache stays.
// A cache written for the panel's name in another letter case (the same
// file) is rebuilt too: that panel's layer ID is another one.
bool CacheIsCurrent(const HotspotCacheRequest& request, bool layoutKnown, const FILETIME& layoutTime) {
  FILETIME cacheTime = {};
  if (!ReadLastWriteTime(request.cachePath, &cacheTime) || !layoutKnown) return false;
  return CompareFileTime(&cacheTime, &layoutTime) > 0 &&
         HotspotCacheIsFor(request.cachePath, request.panelName);
}

// The hotspots are the direct children of the page layer tagged exactly
// "Image", in document order.
void CollectHotspots(const XmlCursor& pageLayer, HotspotCollector* hotspots) {
  for (XmlCursor child = pageLayer.FirstChild(); !child.AtEnd(pageLayer); child.Next()) {
    if (child.TagName() != L"Image") continue;
    const int32_t left = child.AttributeInt(L"Left", 0);
    const int32_t top = child.AttributeInt(L"Top", 0);
    const int32_t width = child.AttributeInt(L"Width", 0);
    const int32_t height = child.AttributeInt(L"Height", 0);
    const std::wstring id = child.Attribute(L"ID");
    wchar_t value[64];
    FormatText(value, 64, L"%d,%d,%d,%d", left, top, width, height);
    hotspots->SetValue(id, value);
  }
}

// True when a cache was written.
bool RebuildHotspotCache(const HotspotCacheRequest& request) {
  IniStore store;
  XmlDocument document;
  document.Load(request.layoutPath);
  const XmlCursor root = document.RootCursor();

  bool titanium = true;
  XmlCursor listView = document.FindChild(root, L"TitaniumListView", L"ID", L"HomeNav");
  if (!listView.HasElement()) {
    listView = document.FindChild(root, L"BronzeListView", L"ID", L"HomeNav");
    titanium = false;
  }
  if (!listView.HasElement()) return false;

  const XmlCursor focusLayer = document.FindChild(listView, L"Layer", L"ID", L"Focus");
  const int32_t pluginHeight = focusLayer.AttributeInt(L"Height", 0);
  const XmlCursor expandedLayer =
      document.FindChild(root, L"Layer", L"ID", request.expandedLayerId);
  const XmlCursor pageLayer = document.FindChild(expandedLayer, L"Layer", L"ID", L"Page");

  HotspotCollector hotspots;
  CollectHotspots(pageLayer, &hotspots);
  hotspots.MoveInto(&store);
  return WriteHotspotCache(request.cachePath, titanium, pluginHeight, request.panelName, store);
}

bool LayoutStillAt(const HotspotCacheRequest& request, const FILETIME& layoutTime) {
  FILETIME now = {};
  return ReadLastWriteTime(request.layoutPath, &now) && CompareFileTime(&now, &layoutTime) == 0;
}

}  // namespace

// The layout's time is read before it is parsed. A layout replaced while it
// is parsed would leave a cache of the old one that looks newer than the new
// one, trusted until the layout changed again: when the layout's time has
// changed by the time the cache is in place, that cache is removed and built
// once more from the layout now there; if that one too is replaced meanwhile,
// no cache is left, and the next tap builds it.
void BuildHotspotCache(const HotspotCacheRequest& request) {
  FILETIME layoutTime = {};
  bool layoutKnown = ReadLastWriteTime(request.layoutPath, &layoutTime);
  if (CacheIsCurrent(request, layoutKnown, layoutTime)) return;
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (!RebuildHotspotCache(request) || !layoutKnown || LayoutStillAt(request, layoutTime)) return;
    RemoveDeviceFile(request.cachePath);
    layoutKnown = ReadLastWriteTime(request.layoutPath, &layoutTime);
  }
}
