// Keeps the hotspot cache file current: compares the last-write times of the
// cache and the layout file and, when the cache is missing or not newer,
// walks the layout and writes the cache anew.
#include "layoutcache/hotspot_cache_builder.h"

#include "layoutcache/hotspot_collector.h"
#include "layoutcache/hotspot_cache_file.h"
#include "layoutcache/layout_parts.h"
#include "layoutcache/xml_document.h"
#include "platform/common/explanation.h"
#include "platform/common/explanation_text.h"
#include "platform/common/wide_text.h"
#include "platform/platform.h"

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

// The cache file's time as the freshness check found it.
struct CacheAge {
  bool known = false;
  FILETIME time = {};
};

void ExplainFreshness(const HotspotCacheRequest& request, const CacheAge& cache, bool layoutKnown,
                      const FILETIME& layoutTime, LONG order, bool forPanel) {
  if (!Explaining()) return;
  if (!cache.known) {
    ExplainLine(L"cache: \"%ls\" is missing or unreadable: rebuilding it from the layout \"%ls\"",
                request.cachePath, request.layoutPath);
  } else if (!layoutKnown) {
    ExplainLine(L"cache: the time of the layout \"%ls\" cannot be read (missing or unreadable): rebuilding",
                request.layoutPath);
  } else if (order > 0 && !forPanel) {
    ExplainLine(L"cache: \"%ls\" is newer than the layout \"%ls\" but was written for another letter case of the "
                L"panel name \"%ls\": rebuilding",
                request.cachePath, request.layoutPath, request.panelName);
  } else {
    const wchar_t* relation = order > 0 ? L"newer than" : order == 0 ? L"as old as" : L"older than";
    ExplainLine(L"cache: \"%ls\" (%ls) is %ls the layout \"%ls\" (%ls): %ls", request.cachePath,
                FileTimeText(cache.time).c_str(), relation, request.layoutPath,
                FileTimeText(layoutTime).c_str(), order > 0 ? L"kept as it is" : L"rebuilding");
  }
}

// Equal times rebuild. A layout whose time cannot be read also rebuilds: a
// layout the loader cannot read either writes nothing, so the cache stays.
// A cache written for the panel's name in another letter case (the same
// file) is rebuilt too: that panel's layer ID is another one.
bool CacheIsCurrent(const HotspotCacheRequest& request, bool layoutKnown, const FILETIME& layoutTime,
                    CacheAge* cache) {
  cache->known = ReadLastWriteTime(request.cachePath, &cache->time);
  const LONG order = cache->known && layoutKnown ? CompareFileTime(&cache->time, &layoutTime) : 0;
  const bool forPanel =
      cache->known && layoutKnown && order > 0 && HotspotCacheIsFor(request.cachePath, request.panelName);
  ExplainFreshness(request, *cache, cache->known && layoutKnown, layoutTime, order, forPanel);
  return forPanel;
}

// What stays when a rebuild writes nothing.
void ExplainNothingWritten(const CacheAge& cache, const wchar_t* why) {
  if (!Explaining()) return;
  if (cache.known) {
    ExplainLine(L"cache: %ls: nothing written, the old cache (%ls) stays and is read", why,
                FileTimeText(cache.time).c_str());
  } else {
    ExplainLine(L"cache: %ls: nothing written, and there is no cache to read", why);
  }
}

// A layout the XML layer refused: its kind, where, and the parser's words.
void ExplainRefusal(const HotspotCacheRequest& request, const XmlRefusal& refusal, const CacheAge& cache) {
  if (!Explaining()) return;
  std::wstring why = L"the layout \"" + std::wstring(request.layoutPath) + L"\" is refused: " +
                     XmlRefusalKindText(refusal.kind);
  if (refusal.line > 0) why += L" at line " + DecimalText(refusal.line);
  if (refusal.line > 0 && refusal.column > 0) why += L", column " + DecimalText(refusal.column);
  if (!refusal.message.empty()) why += L" (" + refusal.message + L")";
  ExplainNothingWritten(cache, why.c_str());
}

// The hotspots in document order, their numbers read as the layout gives them.
void CollectHotspots(const XmlCursor& pageLayer, HotspotCollector* hotspots) {
  using layout_names::kHotspotNumbers;
  for (XmlCursor child = pageLayer.FirstChild(); !child.AtEnd(pageLayer); child.Next()) {
    if (!IsHotspotElement(child)) continue;
    const int32_t left = child.AttributeInt(kHotspotNumbers[0], 0);
    const int32_t top = child.AttributeInt(kHotspotNumbers[1], 0);
    const int32_t width = child.AttributeInt(kHotspotNumbers[2], 0);
    const int32_t height = child.AttributeInt(kHotspotNumbers[3], 0);
    hotspots->Set(child.Attribute(layout_names::kId), left, top, width, height);
  }
}

void ExplainListView(bool titanium) {
  EXPLAIN(L"layout: %ls with ID \"HomeNav\" found%ls: titanium=%d",
          titanium ? layout_names::kTitaniumListView : layout_names::kBronzeListView,
          titanium ? L"" : L" (no TitaniumListView with that ID)", titanium ? 1 : 0);
}

void ExplainLayers(const XmlCursor& focusLayer, int32_t pluginHeight, const HotspotCacheRequest& request,
                   const XmlCursor& expandedLayer, const XmlCursor& pageLayer) {
  if (!Explaining()) return;
  if (focusLayer.HasElement()) {
    ExplainLine(L"layout: Layer \"Focus\" Height \"%ls\" read as plugin height %d",
                focusLayer.Attribute(L"Height").c_str(), static_cast<int>(pluginHeight));
  } else {
    ExplainLine(L"layout: the list view has no Layer with ID \"Focus\": plugin height 0");
  }
  if (!expandedLayer.HasElement()) {
    ExplainLine(L"layout: no Layer with ID \"%ls\" under the root (letter case counts): the cache gets no hotspots",
                request.expandedLayerId);
  } else if (!pageLayer.HasElement()) {
    ExplainLine(L"layout: Layer \"%ls\" has no Layer with ID \"Page\": the cache gets no hotspots",
                request.expandedLayerId);
  }
}

// True when a cache was written.
bool RebuildHotspotCache(const HotspotCacheRequest& request, const CacheAge& cache) {
  XmlDocument document;
  if (!document.Load(request.layoutPath)) ExplainRefusal(request, document.Refusal(), cache);
  const LayoutParts parts = FindLayoutParts(document, request.expandedLayerId);
  if (!parts.listView.HasElement()) {
    if (document.RootCursor().HasElement()) {
      ExplainNothingWritten(cache, L"the layout has no TitaniumListView or BronzeListView with ID \"HomeNav\"");
    }
    return false;
  }
  ExplainListView(parts.titanium);
  const int32_t pluginHeight = parts.focusLayer.AttributeInt(layout_names::kPluginHeight, 0);
  ExplainLayers(parts.focusLayer, pluginHeight, request, parts.expandedLayer, parts.pageLayer);

  HotspotCollector hotspots;
  CollectHotspots(parts.pageLayer, &hotspots);
  const bool written =
      WriteHotspotCache(request.cachePath, parts.titanium, pluginHeight, request.panelName, hotspots.Hotspots());
  EXPLAIN(L"cache: %ls \"%ls\" with %d hotspots in [%ls]", written ? L"wrote" : L"could not write",
          request.cachePath, static_cast<int>(hotspots.Hotspots().size()), request.panelName);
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
void BuildHotspotCache(const HotspotCacheRequest& request) {
  FILETIME layoutTime = {};
  bool layoutKnown = ReadLastWriteTime(request.layoutPath, &layoutTime);
  CacheAge cache;
  if (CacheIsCurrent(request, layoutKnown, layoutTime, &cache)) return;
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (!RebuildHotspotCache(request, cache) || !layoutKnown || LayoutStillAt(request, layoutTime)) return;
    EXPLAIN(L"cache: the layout \"%ls\" changed while it was read: the cache is removed%ls", request.layoutPath,
            attempt == 0 ? L" and built once more" : L"; the next tap builds it");
    RemoveDeviceFile(request.cachePath);
    cache.known = false;
    layoutKnown = ReadLastWriteTime(request.layoutPath, &layoutTime);
  }
}
