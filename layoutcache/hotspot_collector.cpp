#include "layoutcache/hotspot_collector.h"

namespace {

// The store's matching rule: a-z compare equal to A-Z, nothing else is folded.
std::wstring RaiseLetters(const std::wstring& text) {
  std::wstring raised = text;
  for (wchar_t& c : raised) {
    if (c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - L'a' + L'A');
  }
  return raised;
}

}  // namespace

void HotspotCollector::SetValue(const std::wstring& id, const std::wstring& value) {
  if (!id.empty()) {
    auto found = indexByRaisedId_.find(RaiseLetters(id));
    if (found != indexByRaisedId_.end()) {
      hotspots_[found->second].value = value;
      return;
    }
    indexByRaisedId_.emplace(RaiseLetters(id), hotspots_.size());
  }
  hotspots_.push_back(Hotspot{id, value});
}

void HotspotCollector::MoveInto(IniStore* store) {
  for (const Hotspot& hotspot : hotspots_) {
    store->AddEntry(hotspot.id.c_str(), hotspot.value.c_str(), hotspot.id.c_str());
  }
  hotspots_.clear();
  indexByRaisedId_.clear();
}
