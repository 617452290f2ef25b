// The explanation lines of a cache build (hotspot_cache_builder.cpp), one
// function for each decision, in the order of the build's steps; with no
// receiver attached each returns at once.
#ifndef ORVA_LAYOUTCACHE_HOTSPOT_CACHE_BUILDER_EXPLAIN_H
#define ORVA_LAYOUTCACHE_HOTSPOT_CACHE_BUILDER_EXPLAIN_H

#include "layoutcache/hotspot_cache_builder.h"
#include "layoutcache/layout_parts.h"
#include "layoutcache/xml_document.h"
#include "platform/platform.h"

#include <cstddef>
#include <cstdint>

// The cache file's time as the freshness check found it.
struct CacheAge {
  bool known = false;
  FILETIME time = {};
};

// The freshness check: order compares the cache's time with the layout's
// (meaningful when both are known); forPanel, that the cache is newer and
// written for this letter case of the panel name.
void ExplainFreshness(const HotspotCacheRequest& request, const CacheAge& cache, bool layoutKnown,
                      const FILETIME& layoutTime, LONG order, bool forPanel);
// A layout the XML layer refused: its kind, where, and the parser's words.
void ExplainRefusal(const HotspotCacheRequest& request, const XmlRefusal& refusal, const CacheAge& cache);
// A layout read but without a list view (a document with no root element was
// refused already).
void ExplainNoListView(const XmlDocument& document, const CacheAge& cache);
void ExplainLayoutParts(const HotspotCacheRequest& request, const LayoutParts& parts, int32_t pluginHeight);
void ExplainCacheWritten(const HotspotCacheRequest& request, bool written, size_t hotspotCount);
void ExplainLayoutChanged(const HotspotCacheRequest& request, int attempt);

#endif
