// Keeps the hotspot cache file current from the home screen's layout file.
#ifndef ORVA_LAYOUTCACHE_HOTSPOT_CACHE_BUILDER_H
#define ORVA_LAYOUTCACHE_HOTSPOT_CACHE_BUILDER_H

// What one build works from: the two files, the panel whose section the cache
// holds, and the ID of that panel's expanded layer in the layout.
struct HotspotCacheRequest {
  const wchar_t* layoutPath;
  const wchar_t* cachePath;
  const wchar_t* panelName;
  const wchar_t* expandedLayerId;
};

class IniFile;

// Rewrites the cache when it is missing or not newer than the layout. Given
// a store, a cache found current is read into it by the check itself (true
// then); otherwise the store is left as it was, and false.
bool BuildHotspotCache(const HotspotCacheRequest& request, IniFile* loaded = nullptr);

#endif
