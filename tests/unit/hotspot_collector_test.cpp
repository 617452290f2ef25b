// Collecting the hotspots of a layout as the store's SetValue would: one per
// id (letters a-z matched without regard to case), placed and spelled by its
// first occurrence, carrying the numbers of its last.
#include "layoutcache/hotspot_collector.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Seen {
  std::wstring id;
  int32_t left, top, width, height;
  bool operator==(const Seen& other) const {
    return id == other.id && left == other.left && top == other.top && width == other.width &&
           height == other.height;
  }
};

std::vector<Seen> Collected(const HotspotCollector& collector) {
  std::vector<Seen> seen;
  for (const Hotspot& h : collector.Hotspots()) seen.push_back(Seen{std::wstring(h.id), h.left, h.top, h.width, h.height});
  return seen;
}

TEST(HotspotCollector, OneHotspotPerIdWithTheLastNumbers) {
  HotspotCollector collector;
  collector.Set(L"Mail", 1, 1, 1, 1);
  collector.Set(L"", 2, 2, 2, 2);
  collector.Set(L"Phone", 3, 3, 3, 3);
  collector.Set(L"mAIL", 4, 5, 6, 7);
  collector.Set(L"", 8, 8, 8, 8);
  collector.Set(L"Caf\x00E9", 9, 9, 9, 9);
  collector.Set(L"CAF\x00C9", 10, 10, 10, 10);  // only a-z are folded
  collector.Set(L"Mail ", 11, 11, 11, 11);
  EXPECT_EQ(Collected(collector), (std::vector<Seen>{{L"Mail", 4, 5, 6, 7},
                                                     {L"", 2, 2, 2, 2},
                                                     {L"Phone", 3, 3, 3, 3},
                                                     {L"", 8, 8, 8, 8},
                                                     {L"Caf\x00E9", 9, 9, 9, 9},
                                                     {L"CAF\x00C9", 10, 10, 10, 10},
                                                     {L"Mail ", 11, 11, 11, 11}}));
}

// Enough ids that the index grows many times while they come in.
TEST(HotspotCollector, ManyIdsStayMatchedWhileTheIndexGrows) {
  HotspotCollector collector;
  const int kCount = 5000;
  for (int i = 0; i < kCount; ++i) collector.Set(L"Image" + std::to_wstring(i), i, 0, 0, 0);
  for (int i = kCount - 1; i >= 0; --i) collector.Set(L"IMAGE" + std::to_wstring(i), i, 1, 2, 3);
  const std::vector<Hotspot>& hotspots = collector.Hotspots();
  ASSERT_EQ(hotspots.size(), size_t(kCount));
  for (int i = 0; i < kCount; ++i) {
    EXPECT_EQ(hotspots[i].id, L"Image" + std::to_wstring(i));
    EXPECT_EQ(hotspots[i].left, i);
    EXPECT_EQ(hotspots[i].height, 3);
  }
}

// Ids longer than the collector's blocks between short ones, each kept whole
// while later ones come, and matched again by their raised form.
TEST(HotspotCollector, LongIdsBetweenShortOnesStayWhole) {
  HotspotCollector collector;
  const std::vector<std::wstring> ids = {L"a", std::wstring(5000, L'x'), L"b", std::wstring(4095, L'y'),
                                         std::wstring(4097, L'z'), L"c"};
  for (const std::wstring& id : ids) collector.Set(id, 1, 1, 1, 1);
  collector.Set(std::wstring(5000, L'X'), 2, 2, 2, 2);
  const std::vector<Hotspot>& hotspots = collector.Hotspots();
  ASSERT_EQ(hotspots.size(), ids.size());
  for (size_t i = 0; i < ids.size(); ++i) EXPECT_EQ(hotspots[i].id, ids[i]) << i;
  EXPECT_EQ(hotspots[1].left, 2);
  EXPECT_EQ(hotspots[0].left, 1);
}

}  // namespace
