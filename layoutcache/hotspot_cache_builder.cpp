// Keeps the hotspot cache file current: compares the last-write times of the
// cache and the layout file and, when the cache is missing or not newer,
// walks the layout and writes the cache anew.
//
// The steps, in order: the freshness check, the layout read, its parts, the
// hotspots, the write, the check that the layout stayed. What each step saw
// and chose is told by hotspot_cache_builder_explain.cpp.
#include "layoutcache/hotspot_cache_builder.h"

#include "layoutcache/hotspot_cache_builder_explain.h"
#include "layoutcache/hotspot_cache_file.h"
#include "layoutcache/hotspot_collector.h"
#include "layoutcache/layout_parts.h"
#include "layoutcache/xml_document.h"
#include "platform/common/text_decode.h"
#include "platform/platform.h"
#include "settings/ini_store.h"

#include <memory>
#include <utility>

namespace {

// Shares reading: another tap or the home screen may be reading the same
// file at this moment, and neither open may fail for the other. Writers
// replace the files by a move, which no open for reading lets through.
bool ReadLastWriteTime(const wchar_t* path, FILETIME* lastWrite) {
  HANDLE file =
      CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  BOOL known = GetFileTime(file, nullptr, nullptr, lastWrite);
  CloseHandle(file);
  return known != FALSE;
}

// Whether the cache was written for the request's panel. With a store, the
// whole cache is read for its head and, when it is the panel's, handed to the
// store: the tap that checks a cache reads it once.
bool IsForPanel(const HotspotCacheRequest& request, IniFile* loaded) {
  if (loaded == nullptr) return HotspotCacheIsFor(request.cachePath, request.panelName);
  std::unique_ptr<unsigned char[]> bytes;
  size_t size = 0;
  if (!ReadDeviceFileBytes(request.cachePath, &bytes, &size) ||
      !HotspotCacheBytesAreFor(bytes.get(), size, request.panelName)) {
    return false;
  }
  loaded->LoadBytes(request.cachePath, std::move(bytes), size);
  return true;
}

// Equal times rebuild. A layout whose time cannot be read also rebuilds: a
// layout the loader cannot read either writes nothing, so the cache stays.
// A cache written for the panel's name in another letter case (the same
// file) is rebuilt too: that panel's layer ID is another one.
bool CacheIsCurrent(const HotspotCacheRequest& request, bool layoutKnown, const FILETIME& layoutTime,
                    CacheAge* cache, IniFile* loaded) {
  cache->known = ReadLastWriteTime(request.cachePath, &cache->time);
  const LONG order = cache->known && layoutKnown ? CompareFileTime(&cache->time, &layoutTime) : 0;
  const bool forPanel = cache->known && layoutKnown && order > 0 && IsForPanel(request, loaded);
  ExplainFreshness(request, *cache, cache->known && layoutKnown, layoutTime, order, forPanel);
  return forPanel;
}

// The hotspots in document order, their numbers read as the layout gives them.
void CollectHotspots(const XmlCursor& pageLayer, HotspotCollector* hotspots) {
  using layout_names::kHotspotNumbers;
  std::wstring id;
  int32_t numbers[4];
  const XmlAttributeRead reads[] = {{layout_names::kId, &id, nullptr},
                                    {kHotspotNumbers[0], nullptr, &numbers[0]},
                                    {kHotspotNumbers[1], nullptr, &numbers[1]},
                                    {kHotspotNumbers[2], nullptr, &numbers[2]},
                                    {kHotspotNumbers[3], nullptr, &numbers[3]}};
  for (XmlCursor child = pageLayer.FirstChild(); !child.AtEnd(pageLayer); child.Next()) {
    if (!IsHotspotElement(child)) continue;
    for (int32_t& number : numbers) number = 0;
    child.ReadAttributes(reads, sizeof reads / sizeof reads[0]);
    hotspots->Set(id, numbers[0], numbers[1], numbers[2], numbers[3]);
  }
}

// True when a cache was written.
bool RebuildHotspotCache(const HotspotCacheRequest& request, const CacheAge& cache) {
  XmlDocument document;
  if (!document.Load(request.layoutPath)) ExplainRefusal(request, document.Refusal(), cache);
  const LayoutParts parts = FindLayoutParts(document, request.expandedLayerId);
  if (!parts.listView.HasElement()) {
    ExplainNoListView(document, cache);
    return false;
  }
  const int32_t pluginHeight = parts.focusLayer.AttributeInt(layout_names::kPluginHeight, 0);
  ExplainLayoutParts(request, parts, pluginHeight);

  HotspotCollector hotspots;
  CollectHotspots(parts.pageLayer, &hotspots);
  const bool written =
      WriteHotspotCache(request.cachePath, parts.titanium, pluginHeight, request.panelName, hotspots.Hotspots());
  ExplainCacheWritten(request, written, hotspots.Hotspots().size());
  return written;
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
bool BuildHotspotCache(const HotspotCacheRequest& request, IniFile* loaded) {
  FILETIME layoutTime = {};
  bool layoutKnown = ReadLastWriteTime(request.layoutPath, &layoutTime);
  CacheAge cache;
  if (CacheIsCurrent(request, layoutKnown, layoutTime, &cache, loaded)) return loaded != nullptr;
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (!RebuildHotspotCache(request, cache) || !layoutKnown || LayoutStillAt(request, layoutTime)) return false;
    ExplainLayoutChanged(request, attempt);
    RemoveDeviceFile(request.cachePath);
    cache.known = false;
    layoutKnown = ReadLastWriteTime(request.layoutPath, &layoutTime);
  }
  return false;
}
