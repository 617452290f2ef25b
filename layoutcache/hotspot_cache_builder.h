// Keeps the hotspot cache file current from the home screen's layout file.
#ifndef ORVA_LAYOUTCACHE_HOTSPOT_CACHE_BUILDER_H
#define ORVA_LAYOUTCACHE_HOTSPOT_CACHE_BUILDER_H

// Reads the layout path, cache path, panel name and expanded-layer ID from
// gContext; rewrites the cache when it is missing or not newer than the layout.
void BuildHotspotCache();

#endif
