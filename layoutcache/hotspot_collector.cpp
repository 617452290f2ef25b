#include "layoutcache/hotspot_collector.h"

#include <utility>

namespace {

// The store's matching rule: a-z compare equal to A-Z, nothing else is folded.
wchar_t Raised(wchar_t c) { return c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - L'a' + L'A') : c; }

}  // namespace

std::wstring RaisedHotspotId(const std::wstring& id) {
  std::wstring raised = id;
  for (wchar_t& c : raised) c = Raised(c);
  return raised;
}

// Ids equal once raised differ at most in bit 0x20 of their letters, so the
// hash leaves that bit out of every unit and needs no raising.
size_t HotspotCollector::RaisedId::operator()(size_t index) const {
  uint64_t hash = 14695981039346656037ull;  // FNV-1a
  for (wchar_t c : (*hotspots)[index].id) hash = (hash ^ (static_cast<uint32_t>(c) & ~0x20u)) * 1099511628211ull;
  return static_cast<size_t>(hash);
}

bool HotspotCollector::RaisedId::operator()(size_t a, size_t b) const {
  const std::wstring& x = (*hotspots)[a].id;
  const std::wstring& y = (*hotspots)[b].id;
  if (x.size() != y.size()) return false;
  for (size_t i = 0; i < x.size(); ++i) {
    if (Raised(x[i]) != Raised(y[i])) return false;
  }
  return true;
}

HotspotCollector::HotspotCollector()
    : indexByRaisedId_(0, RaisedId{&hotspots_}, RaisedId{&hotspots_}) {}

// The new hotspot goes in first, so that the index can compare it; when an
// earlier one has the same raised id, that one takes the numbers instead.
void HotspotCollector::Set(std::wstring id, int32_t left, int32_t top, int32_t width, int32_t height) {
  const bool indexed = !id.empty();
  hotspots_.push_back(Hotspot{std::move(id), left, top, width, height});
  if (!indexed) return;
  const auto placed = indexByRaisedId_.insert(hotspots_.size() - 1);
  if (placed.second) return;
  Hotspot& earlier = hotspots_[*placed.first];
  const Hotspot& later = hotspots_.back();
  earlier.left = later.left;
  earlier.top = later.top;
  earlier.width = later.width;
  earlier.height = later.height;
  hotspots_.pop_back();
}
