// Collects the hotspots of a layout as IniStore::SetValue would with the
// hotspot id as key and section: the first hotspot whose id matches (letters
// a-z raised to A-Z) gets the new numbers in place, otherwise a new one is
// appended; an empty id always appends. SetValue finds its match by a linear
// scan, which makes a layout of n images cost n*n comparisons; the collector
// keeps an index of its hotspots by raised id instead, so collecting stays
// linear, and keeps the numbers as numbers. The ids' characters are kept in
// a few large blocks rather than one heap string each: a layout of thousands
// of images would otherwise pay an allocation and a release per image.
#ifndef ORVA_LAYOUTCACHE_HOTSPOT_COLLECTOR_H
#define ORVA_LAYOUTCACHE_HOTSPOT_COLLECTOR_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "layoutcache/hotspot_cache_file.h"

// Two hotspot ids name one hotspot when they are equal with the letters a-z
// raised to A-Z: the id so raised.
std::wstring RaisedHotspotId(const std::wstring& id);

class HotspotCollector {
 public:
  HotspotCollector();
  HotspotCollector(const HotspotCollector&) = delete;
  HotspotCollector& operator=(const HotspotCollector&) = delete;

  // The id is copied; the caller may reuse its text.
  void Set(std::wstring_view id, int32_t left, int32_t top, int32_t width, int32_t height);
  // In the order their ids first came; their ids live as long as the collector.
  const std::vector<Hotspot>& Hotspots() const { return hotspots_; }

 private:
  // The raised id's hash, and whether hotspots_[index] has the raised id.
  static uint32_t RaisedHash(std::wstring_view id);
  bool SameRaisedId(uint32_t index, std::wstring_view id) const;
  void GrowIndex();
  // A copy of id in the blocks, which never move once made.
  std::wstring_view Keep(std::wstring_view id);

  std::vector<Hotspot> hotspots_;
  std::vector<std::unique_ptr<wchar_t[]>> idBlocks_;
  wchar_t* nextFree_ = nullptr;  // where the next id goes in the last block
  size_t blockFree_ = 0;         // characters left there
  // Open addressing over the hotspots with an id: a slot holds a hotspot's
  // index + 1, 0 when empty; its size is a power of two at least twice the
  // ids held. hashes_[i] is the raised hash of hotspots_[i], kept for growing.
  std::vector<uint32_t> slots_;
  std::vector<uint32_t> hashes_;
  size_t indexed_ = 0;
};

#endif
