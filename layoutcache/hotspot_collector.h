// Collects hotspot entries as IniStore::SetValue does with the hotspot id as
// key and section: the first entry whose id matches (letters a-z raised to
// A-Z) gets the new value in place, otherwise a new entry is appended; an
// empty id always appends. SetValue finds its match by a linear scan, which
// makes a layout of n images cost n*n comparisons; the collector keeps an
// index from the raised id to the entry instead, so collecting stays linear,
// and then hands the entries to the store in their order.
#ifndef ORVA_LAYOUTCACHE_HOTSPOT_COLLECTOR_H
#define ORVA_LAYOUTCACHE_HOTSPOT_COLLECTOR_H

#include <string>
#include <unordered_map>
#include <vector>

#include "settings/ini_store.h"

class HotspotCollector {
 public:
  void SetValue(const std::wstring& id, const std::wstring& value);
  // Appends the collected entries to store (id as key and section), in order.
  void MoveInto(IniStore* store);

 private:
  struct Hotspot {
    std::wstring id;
    std::wstring value;
  };
  std::vector<Hotspot> hotspots_;
  std::unordered_map<std::wstring, size_t> indexByRaisedId_;
};

#endif
