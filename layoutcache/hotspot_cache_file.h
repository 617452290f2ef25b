// Writing the hotspot cache file.
#ifndef ORVA_LAYOUTCACHE_HOTSPOT_CACHE_FILE_H
#define ORVA_LAYOUTCACHE_HOTSPOT_CACHE_FILE_H

#include <cstdint>
#include <string_view>
#include <vector>

// One hotspot line: an image's ID and its numbers, written "%d,%d,%d,%d".
// The ID's characters belong to whoever made the hotspot (the collector keeps
// them while it lives).
struct Hotspot {
  std::wstring_view id;
  int32_t left;
  int32_t top;
  int32_t width;
  int32_t height;
};

// Writes the whole file (UTF-8, no byte-order mark, CR LF line ends) to a
// temporary file beside path and moves it over path. Hotspots are written
// from the last to the first. False when the file could not be written.
bool WriteHotspotCache(const wchar_t* path, bool titanium, int pluginHeight,
                       const wchar_t* panelName, const std::vector<Hotspot>& hotspots);

// True when the cache at path was written for panelName: its panel section
// heading, the line after the header's empty line, is "[<panelName>]" letter
// for letter. The file system ignores letter case, so "NOTES" and "Notes"
// share one cache file, while the layout's layer IDs do not.
bool HotspotCacheIsFor(const wchar_t* path, const wchar_t* panelName);
// The same answer for the cache's bytes read whole (or its first bytes).
bool HotspotCacheBytesAreFor(const unsigned char* bytes, size_t size, const wchar_t* panelName);

#endif
