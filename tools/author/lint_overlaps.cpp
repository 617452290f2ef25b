// Hotspots that overlap where a tap could take either: the scan takes the
// first in cache order (the later Image of the layout), so the other one is
// hidden there. Only pages where both are live count. Rectangles are swept
// by their left edge, so a layout of many hotspots that touch few others is
// checked in about n log n; a hotspot under many is named once, with the
// count of the others.
#include "tools/author/lint.h"

#include "tools/author/author_device.h"

#include <algorithm>

namespace {

bool Overlap(const RECT& a, const RECT& b) {
  return std::max(a.left, b.left) < std::min(a.right, b.right) && std::max(a.top, b.top) < std::min(a.bottom, b.bottom);
}

// The pages where both hotspots are live, as "Page1", "Page2".
std::wstring PagesOfBoth(const std::vector<std::wstring>& pages, const std::vector<std::vector<bool>>& live, size_t i,
                         size_t j) {
  std::wstring both;
  for (size_t p = 0; p < pages.size() && p < live.size(); ++p) {
    if (i < live[p].size() && j < live[p].size() && live[p][i] && live[p][j]) {
      both += (both.empty() ? L"" : L", ") + Quoted(pages[p]);
    }
  }
  return both;
}

}  // namespace

void LintOverlaps(const PanelPageView& view, const std::vector<std::wstring>& pages,
                  const std::vector<std::vector<bool>>& live, const LayoutLines& lines, Findings* findings) {
  const std::vector<HotspotView>& hotspots = view.hotspots;
  std::vector<size_t> byLeft(hotspots.size());
  for (size_t k = 0; k < byLeft.size(); ++k) byLeft[k] = k;
  std::sort(byLeft.begin(), byLeft.end(),
            [&](size_t a, size_t b) { return hotspots[a].cacheRect.left < hotspots[b].cacheRect.left; });
  // For each hotspot (by cache index), the first one before it in the cache
  // that hides it on some page, and how many more do.
  std::vector<size_t> winner(hotspots.size(), hotspots.size());
  std::vector<size_t> more(hotspots.size(), 0);
  std::vector<size_t> active;
  for (const size_t k : byLeft) {
    const RECT& r = hotspots[k].cacheRect;
    active.erase(std::remove_if(active.begin(), active.end(),
                                [&](size_t a) { return hotspots[a].cacheRect.right <= r.left; }),
                 active.end());
    for (const size_t a : active) {
      if (!Overlap(hotspots[a].cacheRect, r)) continue;
      const size_t first = std::min(a, k), second = std::max(a, k);
      if (PagesOfBoth(pages, live, first, second).empty()) continue;
      if (winner[second] == hotspots.size() || first < winner[second]) {
        if (winner[second] != hotspots.size()) ++more[second];
        winner[second] = first;
      } else {
        ++more[second];
      }
    }
    active.push_back(k);
  }
  const std::string file = ProfileFile(view.layoutPath);
  for (size_t j = 0; j < hotspots.size(); ++j) {
    const size_t i = winner[j];
    if (i == hotspots.size()) continue;
    const auto line = lines.find(hotspots[j].id);
    const std::wstring others = more[j] == 0 ? L"" : L" (and " + std::to_wstring(more[j]) + L" more)";
    findings->Add(file, line == lines.end() ? 0 : line->second, Severity::kWarning,
                  L"hotspot " + Quoted(hotspots[j].id) + L" overlaps " + Quoted(hotspots[i].id) + others +
                      L", both live on page " + PagesOfBoth(pages, live, i, j) + L": a tap in the overlap takes " +
                      Quoted(hotspots[i].id) + L" (the later Image of the layout comes first in the cache)");
  }
}
