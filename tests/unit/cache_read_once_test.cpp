// A tap reads a current cache once: the freshness check reads it whole, tells
// the panel from those bytes, and hands them to the tap's store. The panel
// told from the bytes is the one told from the file's head, and the store
// then answers as a store that loaded the file.
#include "layoutcache/hotspot_cache_builder.h"
#include "layoutcache/hotspot_cache_file.h"
#include "settings/ini_store.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/unit/layout_test_support.h"

namespace {

using layout_test::CachePath;
using layout_test::LayoutPath;
using layout_test::SetLastWriteTime;

const char kHeader[] = "[Titanium]\r\ntitanium=1\r\npluginheight=140\r\n\r\n";

bool BytesAreFor(const std::string& bytes, const wchar_t* panel) {
  return HotspotCacheBytesAreFor(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), panel);
}

using CacheReadOnceTest = layout_test::BuildFilesTest;

TEST_F(CacheReadOnceTest, TellsThePanelFromTheBytesAsFromTheFile) {
  const std::string longHeader = "[Titanium]\r\ntitanium=1\r\npluginheight=" + std::string(40, '1') + "\r\n\r\n";
  const struct {
    std::string bytes;
    std::wstring panel;
  } cases[] = {
      {std::string(kHeader) + "[Notes]\r\nA=1,2,3,4\r\n", L"Notes"},
      {std::string(kHeader) + "[Notes]\r\nA=1,2,3,4\r\n", L"NOTES"},
      {std::string(kHeader) + "[Notes]\r\n", L"Note"},
      {std::string(kHeader) + "[Notes]", L"Notes"},  // cut
      {std::string(kHeader) + "[N\xC3\xB6tes]\r\n", L"N\x00F6tes"},
      {"[Notes]\r\nMail=10,20,100,60\r\n\r\n[Notes]\r\n", L"Notes"},
      {"", L"Notes"},
      // The heading past the bytes the file's head holds is not looked for.
      {longHeader + "[Notes]\r\n", L"Notes"},
      {longHeader + "[" + std::string(200, 'N') + "]\r\n", std::wstring(200, L'N')},
      {std::string(kHeader) + "[" + std::string(200, 'N') + "]\r\n", std::wstring(200, L'N')},
      {std::string(kHeader) + "[" + std::string(200, 'N') + "]\r\n", std::wstring(199, L'N')},
  };
  for (const auto& c : cases) {
    device_.WriteFile(CachePath(), c.bytes);
    const bool fromFile = HotspotCacheIsFor(CallPath(CachePath()).c_str(), c.panel.c_str());
    EXPECT_EQ(BytesAreFor(c.bytes, c.panel.c_str()), fromFile) << "case " << &c - cases;
  }
  EXPECT_TRUE(BytesAreFor(std::string(kHeader) + "[Notes]\r\n", L"Notes"));  // not false for every case
}

// A current cache ends in the store; a cache that is not, or was written for
// the panel's name in another letter case, leaves the store as it was.
TEST_F(CacheReadOnceTest, HandsACurrentCacheToTheStoreAndNoOther) {
  const std::string cache = std::string(kHeader) + "[Notes]\r\nMail=10,20,100,60\r\n";
  device_.WriteFile(LayoutPath(), layout_test::Fixture("corpus/example.cpr"));
  SetLastWriteTime(LayoutPath(), 100);
  const struct {
    const char* heading;
    int cacheTime;
    bool current;
  } cases[] = {{"[Notes]", 101, true}, {"[Notes]", 100, false}, {"[NOTES]", 101, false}};
  for (const auto& c : cases) {
    device_.WriteFile(CachePath(), std::string(kHeader) + c.heading + "\r\nMail=10,20,100,60\r\n");
    SetLastWriteTime(CachePath(), c.cacheTime);
    IniFile store;
    store.LoadText(L"[Before]\r\nkept=1\r\n");
    EXPECT_EQ(BuildHotspotCache(layout_test::BuildRequest(), &store), c.current) << "case " << &c - cases;
    EXPECT_EQ(store.GetInt(L"Before", L"kept", 0), c.current ? 0 : 1) << "case " << &c - cases;
    if (!c.current) continue;
    EXPECT_STREQ(store.FilePath(), CallPath(CachePath()).c_str());
    EXPECT_STREQ(store.GetString(L"Notes", L"Mail", L""), L"10,20,100,60");
    EXPECT_EQ(store.GetInt(L"Titanium", L"pluginheight", 0), 140);
    IniFile loaded;
    ASSERT_TRUE(loaded.Load(CallPath(CachePath()).c_str()));
    EXPECT_EQ(store.Entries().size(), loaded.Entries().size());
  }
  // Without a store the check reads the head alone and says nothing of it.
  device_.WriteFile(CachePath(), cache);
  SetLastWriteTime(CachePath(), 101);
  EXPECT_FALSE(BuildHotspotCache(layout_test::BuildRequest()));
  EXPECT_EQ(device_.ReadFile(CachePath()), cache);
}

}  // namespace
