// The freshness check beside other readers of the same files: a second tap
// (a quick double tap starts two runs at once) or the home screen reading its
// layout. Reads share reading, so no reader makes another see a current cache
// as missing and rebuild it.
#include "layoutcache/hotspot_cache_builder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "platform/common/text_decode.h"
#include "tests/unit/explanation_capture.h"
#include "tests/unit/layout_test_support.h"

namespace {

using layout_test::CachePath;
using layout_test::LayoutPath;
using layout_test::SetLastWriteTime;

// A cache of the Notes panel that the layout of these tests does not give, so
// a rebuild shows.
const char kCurrentCache[] = "[Titanium]\r\ntitanium=1\r\npluginheight=140\r\n\r\n[Notes]\r\nOld=1,1,1,1\r\n";

class HotspotCacheSharingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    layout_test::SetBuildInputs(L"Notes");
    WriteCurrentCache();
  }
  void WriteCurrentCache() {
    device_.WriteFile(LayoutPath(), layout_test::Fixture("corpus/example.cpr"));
    SetLastWriteTime(LayoutPath(), 100);
    device_.WriteFile(CachePath(), kCurrentCache);
    SetLastWriteTime(CachePath(), 200);  // newer than the layout: current
  }
  void TearDown() override {
    device_.RemoveFile(CachePath());
    device_.RemoveFile(LayoutPath());
  }
  TestDevice device_;
};

// How another reader holds one of the two files open.
enum class Hold { kCreateShareRead, kStream };

struct Holder {
  const char* what;
  std::wstring path;
  Hold how;
};

// While another reader holds the layout or the cache open (as the home screen
// does its layout, or a second tap either file), the check still reads both
// times and keeps the current cache.
TEST_F(HotspotCacheSharingTest, AFileHeldOpenForReadingByAnotherReaderLeavesTheCacheCurrent) {
  const Holder holders[] = {
      {"layout, CreateFileW sharing read", LayoutPath(), Hold::kCreateShareRead},
      {"layout, stream rb", LayoutPath(), Hold::kStream},
      {"cache, CreateFileW sharing read", CachePath(), Hold::kCreateShareRead},
      {"cache, stream rb", CachePath(), Hold::kStream},
  };
  for (const Holder& holder : holders) {
    WriteCurrentCache();
    const std::wstring path = CallPath(holder.path);
    HANDLE handle = INVALID_HANDLE_VALUE;
    FILE* stream = nullptr;
    if (holder.how == Hold::kCreateShareRead) {
      handle = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
      ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    } else {
      stream = OpenDeviceFile(path.c_str(), "rb");
      ASSERT_NE(stream, nullptr);
    }
    {
      ExplanationCapture capture;
      BuildHotspotCache(layout_test::BuildRequest());
      EXPECT_EXPLAINED(capture, L"cache: \"" + CallPath(CachePath()) + L"\" (*): kept as it is");
    }
    if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
    if (stream != nullptr) fclose(stream);
    EXPECT_EQ(device_.ReadFile(CachePath()), kCurrentCache) << "held: " << holder.what;
  }
}

// Reads the cache as a tap does after the check; false when it cannot be opened.
bool ReadCache(std::string* bytes) {
  return ReadDeviceFileBytes(CallPath(CachePath()).c_str(), bytes);
}

// Taps racing on one panel with a current cache: every tap finds the cache
// current and reads it whole, and none rebuilds it. Bounded by the number of
// taps, not by time; what is asserted does not depend on how they interleave.
TEST_F(HotspotCacheSharingTest, RacingTapsOnOnePanelAllReadTheCurrentCache) {
  constexpr int kTappers = 4;
  constexpr int kTapsEach = 300;
  std::atomic<int> unreadable{0}, otherBytes{0};
  auto tapper = [&] {
    std::string bytes;
    for (int tap = 0; tap < kTapsEach; ++tap) {
      BuildHotspotCache(layout_test::BuildRequest());
      if (!ReadCache(&bytes)) {
        ++unreadable;
      } else if (bytes != kCurrentCache) {
        ++otherBytes;
      }
    }
  };
  std::vector<std::thread> tappers;
  for (int i = 0; i < kTappers; ++i) tappers.emplace_back(tapper);
  for (std::thread& t : tappers) t.join();
  EXPECT_EQ(unreadable, 0) << "of " << kTappers * kTapsEach << " taps";
  EXPECT_EQ(otherBytes, 0) << "taps that read a rebuilt cache";
  EXPECT_EQ(device_.ReadFile(CachePath()), kCurrentCache);
}

}  // namespace
