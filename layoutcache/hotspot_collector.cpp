#include "layoutcache/hotspot_collector.h"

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
uint32_t HotspotCollector::RaisedHash(std::wstring_view id) {
  uint64_t hash = 14695981039346656037ull;  // FNV-1a
  for (wchar_t c : id) hash = (hash ^ (static_cast<uint32_t>(c) & ~0x20u)) * 1099511628211ull;
  return static_cast<uint32_t>(hash ^ (hash >> 32));
}

bool HotspotCollector::SameRaisedId(uint32_t index, std::wstring_view id) const {
  const std::wstring_view held = hotspots_[index].id;
  if (held.size() != id.size()) return false;
  for (size_t i = 0; i < id.size(); ++i) {
    if (Raised(held[i]) != Raised(id[i])) return false;
  }
  return true;
}

HotspotCollector::HotspotCollector() = default;

// The blocks grow from 256 characters to 4,096 (the ids of a few hundred
// usual images), so a small layout keeps little; a longer id gets a block
// of its own size.
std::wstring_view HotspotCollector::Keep(std::wstring_view id) {
  if (id.size() > blockFree_) {
    const size_t made = idBlocks_.size();
    const size_t usual = made >= 4 ? 4096 : size_t(256) << made;
    const size_t size = id.size() > usual ? id.size() : usual;
    idBlocks_.emplace_back(new wchar_t[size]);
    nextFree_ = idBlocks_.back().get();
    blockFree_ = size;
  }
  wchar_t* const kept = nextFree_;
  id.copy(kept, id.size());
  nextFree_ += id.size();
  blockFree_ -= id.size();
  return std::wstring_view(kept, id.size());
}

void HotspotCollector::GrowIndex() {
  slots_.assign(slots_.empty() ? 64 : slots_.size() * 2, 0);
  const size_t mask = slots_.size() - 1;
  for (uint32_t index = 0; index < hotspots_.size(); ++index) {
    if (hotspots_[index].id.empty()) continue;
    size_t slot = hashes_[index] & mask;
    while (slots_[slot] != 0) slot = (slot + 1) & mask;
    slots_[slot] = index + 1;
  }
}

// When an earlier hotspot has the same raised id, that one takes the
// numbers; otherwise the new one is appended (an empty id always is).
void HotspotCollector::Set(std::wstring_view id, int32_t left, int32_t top, int32_t width, int32_t height) {
  const uint32_t hash = id.empty() ? 0 : RaisedHash(id);
  if (!id.empty()) {
    if (2 * (indexed_ + 1) > slots_.size()) GrowIndex();
    const size_t mask = slots_.size() - 1;
    size_t slot = hash & mask;
    for (; slots_[slot] != 0; slot = (slot + 1) & mask) {
      const uint32_t index = slots_[slot] - 1;
      if (hashes_[index] != hash || !SameRaisedId(index, id)) continue;
      Hotspot& earlier = hotspots_[index];
      earlier.left = left;
      earlier.top = top;
      earlier.width = width;
      earlier.height = height;
      return;
    }
    slots_[slot] = static_cast<uint32_t>(hotspots_.size()) + 1;
    ++indexed_;
  }
  hotspots_.push_back(Hotspot{id.empty() ? std::wstring_view() : Keep(id), left, top, width, height});
  hashes_.push_back(hash);
}
