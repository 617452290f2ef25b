// The hotspot cache file's bytes, the builder's freshness check, and the
// cache staying whole when a writer dies or two writers race.
#include "layoutcache/hotspot_cache_builder.h"
#include "layoutcache/hotspot_cache_file.h"
#include "layoutcache/cache_temporary_files.h"
#include "settings/ini_store.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cwchar>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/common/text_decode.h"
#include "tests/unit/explanation_capture.h"
#include "tests/unit/layout_test_support.h"

#if !defined(_WIN32)
#include "platform/sim/sim_device_state.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <vector>
#endif

namespace {

using layout_test::CachePath;
using layout_test::LayoutPath;
using layout_test::SetLastWriteTime;
using layout_test::TestFileName;

// A cache of the Notes panel that no layout of these tests gives.
const char kOldCache[] =
    "[Titanium]\r\ntitanium=1\r\npluginheight=140\r\n\r\n[Notes]\r\nOld=1,1,1,1\r\n";

const char kExampleCache[] =
    "[Titanium]\r\ntitanium=1\r\npluginheight=140\r\n\r\n[Notes]\r\n"
    "Phone=130,20,100,60\r\nMail=10,20,100,60\r\n";

// The store's entries as the builder hands them over: an ID and four numbers.
std::vector<Hotspot> HotspotsOf(const IniStore& store) {
  std::vector<Hotspot> hotspots;
  for (const IniEntry& entry : store.Entries()) {
    Hotspot hotspot{std::wstring_view(entry.key.data(), entry.key.size()), 0, 0, 0, 0};
    EXPECT_EQ(swscanf(entry.value.c_str(), L"%d,%d,%d,%d", &hotspot.left, &hotspot.top, &hotspot.width,
                      &hotspot.height),
              4);
    hotspots.push_back(hotspot);
  }
  return hotspots;
}

class HotspotCacheTest : public ::testing::Test {
 protected:
  void SetUp() override { layout_test::SetBuildInputs(L"Notes"); }
  void TearDown() override { device_.RemoveFile(CachePath()); }
  std::string Cache() const { return device_.ReadFile(CachePath()); }
  void Write(const wchar_t* panel, bool titanium, int height, const IniStore& store) {
    WriteHotspotCache(CallPath(CachePath()).c_str(), titanium, height, panel, HotspotsOf(store));
  }
  TestDevice device_;
};

TEST_F(HotspotCacheTest, WritesHeaderPanelAndEntriesFromLastToFirst) {
  IniStore store;
  store.AddEntry(L"Mail", L"10,20,100,60", L"Mail");
  store.AddEntry(L"Phone", L"130,20,100,60", L"Phone");
  Write(L"Notes", true, 140, store);
  EXPECT_EQ(Cache(), kExampleCache);

  IniStore other;
  other.AddEntry(L"", L"1,2,3,4", L"");
  other.AddEntry(L"K", L"-5,0,0,0", L"Section not written");
  Write(L"Weather", false, -3, other);
  EXPECT_EQ(Cache(),
            "[Titanium]\r\ntitanium=0\r\npluginheight=-3\r\n\r\n[Weather]\r\nK=-5,0,0,0\r\n=1,2,3,4\r\n");

  Write(L"Notes", true, 0, IniStore());
  EXPECT_EQ(Cache(), "[Titanium]\r\ntitanium=1\r\npluginheight=0\r\n\r\n[Notes]\r\n");
}

TEST_F(HotspotCacheTest, WritesUtf8WithoutByteOrderMark) {
  IniStore store;
  const std::wstring key = std::wstring(L"Caf\x00E9") + wchar_t(0xD83D) + wchar_t(0xDE00);
  store.AddEntry(key.c_str(), L"1,2,3,4", key.c_str());
  Write(L"N\x00F6tes", true, 1, store);
  EXPECT_EQ(Cache(),
            "[Titanium]\r\ntitanium=1\r\npluginheight=1\r\n\r\n[N\xC3\xB6tes]\r\n"
            "Caf\xC3\xA9\xF0\x9F\x98\x80=1,2,3,4\r\n");
}

// The reader takes lines in pieces of 254 characters, CR LF included, and a
// line break inside an ID would forge further lines: such lines are left out.
TEST_F(HotspotCacheTest, LeavesOutLinesTheReaderCannotReadBackWhole) {
  IniStore store;
  const std::wstring fits(244, L'A');
  const std::wstring tooLong(245, L'B');
  store.AddEntry(fits.c_str(), L"1,2,3,4", fits.c_str());
  store.AddEntry(tooLong.c_str(), L"1,2,3,4", tooLong.c_str());
  store.AddEntry(L"x\n[Titanium]\r\ntitanium=0", L"1,1,1,1", L"x");
  store.AddEntry(L"Mail", L"10,20,100,60", L"Mail");
  Write(L"Notes", true, 140, store);
  EXPECT_EQ(Cache(), "[Titanium]\r\ntitanium=1\r\npluginheight=140\r\n\r\n[Notes]\r\n"
                     "Mail=10,20,100,60\r\n" + std::string(244, 'A') + "=1,2,3,4\r\n");
}

// The keys of the panel's section as the reader takes them from the cache.
std::vector<std::wstring> KeysReadBack(const wchar_t* panel) {
  IniFile reader;
  EXPECT_TRUE(reader.Load(CallPath(CachePath()).c_str()));
  std::vector<std::wstring> keys;
  if (!reader.SelectSection(panel)) return keys;
  for (const IniEntry* entry = reader.CurrentEntry(); entry != nullptr;
       entry = reader.NextEntry() ? reader.CurrentEntry() : nullptr) {
    keys.push_back(entry->key);
  }
  return keys;
}

// IDs that the reader would take for a section header, a comment, a cut key
// or another key are left out; the other lines, also those written after
// them, are read back as they were written.
TEST_F(HotspotCacheTest, LeavesOutIdsTheReaderWouldTakeForSomethingElse) {
  const wchar_t* unreadable[] = {L"[Evil", L"[Evil]", L";Note", L"a=b", L"=lead", L"tail=",
                                 L" Lead", L"\tLead", L"\fLead"};
  for (const wchar_t* id : unreadable) {
    SCOPED_TRACE(std::string(id, id + std::wcslen(id)));
    IniStore store;
    store.AddEntry(L"Mail", L"10,20,100,60", L"Mail");
    store.AddEntry(id, L"1,1,1,1", id);  // written first: the last image comes first
    Write(L"Notes", true, 140, store);
    EXPECT_EQ(Cache(), "[Titanium]\r\ntitanium=1\r\npluginheight=140\r\n\r\n[Notes]\r\nMail=10,20,100,60\r\n");
    EXPECT_EQ(KeysReadBack(L"Notes"), std::vector<std::wstring>{L"Mail"});
  }
  // Brackets, semicolons and blanks elsewhere in an ID are read back as written.
  const std::vector<std::wstring> kept = {L"Mail]", L"a[b", L"a;b", L"Trail ", L"Two words", L"x\t"};
  IniStore store;
  for (const std::wstring& id : kept) store.AddEntry(id.c_str(), L"1,2,3,4", id.c_str());
  Write(L"Notes", true, 140, store);
  EXPECT_EQ(KeysReadBack(L"Notes"), std::vector<std::wstring>(kept.rbegin(), kept.rend()));
}

TEST_F(HotspotCacheTest, UnwritableFolderWritesNothing) {
  IniStore store;
  WriteHotspotCache(CallPath(L"\\LcNoSuchFolder\\Notes_480x800.dat").c_str(), true, 1, L"Notes",
                    HotspotsOf(store));
  EXPECT_FALSE(device_.FileExists(L"\\LcNoSuchFolder\\Notes_480x800.dat"));
}

// `seconds` after 2020-01-01 as a file time, as SetLastWriteTime sets them.
FILETIME FileTimeAt(int seconds) {
  const uint64_t ticks = (uint64_t(1577836800 + seconds) + 11644473600ull) * 10000000ull;
  FILETIME time;
  time.dwLowDateTime = DWORD(ticks);
  time.dwHighDateTime = DWORD(ticks >> 32);
  return time;
}

// Temporary files of this cache that no live writer can still be about to
// move (last written 30 s or more before now, or more than a day after it)
// are removed; nothing else is.
TEST_F(HotspotCacheTest, SweepRemovesOnlyStaleTemporaryFilesOfThisCache) {
  const std::wstring cache = CachePath();
  struct Case {
    std::wstring path;
    int writtenAt;  // seconds after 2020-01-01; the sweep runs at 100
    bool removed;
  };
  const Case cases[] = {
      {cache + L".0123456789abcdef0123.tmp", 0, true},
      {cache + L".0123456789abcdef0124.tmp", 70, true},    // exactly 30 s
      {cache + L".0123456789ABCDEF0125.TMP", 10, true},    // letter case ignored
      {cache + L".0123456789abcdef0126.tmp", 71, false},   // a live writer's
      {cache + L".0123456789abcdef0127.tmp", 500, false},  // written after now
      {cache + L".0123456789abcdef0129.tmp", 100 + 86400, false},  // a day ahead: the clock may be off that much
      {cache + L".0123456789abcdef012a.tmp", 100 + 86401, true},   // further: the clock was set back since
      {cache + L".notourshexadecimal.tmp", 0, false},
      {cache + L".0123456789abcdef012.tmp", 0, false},     // one digit short
      {L"\\Windows\\LcOther" + TestFileName(".dat") + L".0123456789abcdef0128.tmp", 0, false},
      {cache, 0, false},
  };
  for (const Case& c : cases) {
    device_.WriteFile(c.path, "left behind");
    SetLastWriteTime(c.path, c.writtenAt);
  }
  SweepStaleTemporaryFiles(CallPath(cache).c_str(), FileTimeAt(100));
  for (const Case& c : cases) {
    EXPECT_EQ(device_.FileExists(c.path), !c.removed) << std::string(c.path.begin(), c.path.end());
    device_.RemoveFile(c.path);
  }
}

// A writer first sweeps what killed writers left, then writes its own file.
TEST_F(HotspotCacheTest, WritingSweepsStaleTemporaryFilesFirst) {
  const std::wstring stale = CachePath() + L".00000000000000000001.tmp";
  const std::wstring live = CachePath() + L".00000000000000000002.tmp";
  device_.WriteFile(stale, "killed mid-write");
  SetLastWriteTime(stale, 0);
  device_.WriteFile(live, "another tap is writing this");
  IniStore store;
  store.AddEntry(L"Mail", L"10,20,100,60", L"Mail");
  Write(L"Notes", true, 140, store);
  EXPECT_FALSE(device_.FileExists(stale));
  EXPECT_TRUE(device_.FileExists(live));
  EXPECT_NE(Cache().find("Mail=10,20,100,60"), std::string::npos);
  device_.RemoveFile(live);
}

class HotspotCacheBuilderTest : public HotspotCacheTest {
 protected:
  void SetUp() override {
    HotspotCacheTest::SetUp();
    device_.WriteFile(LayoutPath(), layout_test::Fixture("corpus/example.cpr"));
    SetLastWriteTime(LayoutPath(), 100);
  }
  void TearDown() override {
    device_.RemoveFile(LayoutPath());
    HotspotCacheTest::TearDown();
  }
  void WriteOldCache(int secondsAfterLayout) {
    device_.WriteFile(CachePath(), kOldCache);
    SetLastWriteTime(CachePath(), 100 + secondsAfterLayout);
  }
};

TEST_F(HotspotCacheBuilderTest, BuildsAMissingCache) {
  BuildHotspotCache(layout_test::BuildRequest());
  EXPECT_EQ(Cache(), kExampleCache);
}

TEST_F(HotspotCacheBuilderTest, KeepsACacheNewerThanTheLayout) {
  WriteOldCache(1);
  BuildHotspotCache(layout_test::BuildRequest());
  EXPECT_EQ(Cache(), kOldCache);
}

TEST_F(HotspotCacheBuilderTest, RebuildsACacheAsOldAsOrOlderThanTheLayout) {
  for (int age : {0, -1, -100}) {
    WriteOldCache(age);
    BuildHotspotCache(layout_test::BuildRequest());
    EXPECT_EQ(Cache(), kExampleCache) << "cache written " << age << " s after the layout";
  }
}

// "NOTES" and "Notes" share one cache file, but only "NotesExpanded" is in
// the layout: a cache is trusted only by the panel name it was written for.
TEST_F(HotspotCacheBuilderTest, ACacheWrittenForTheNameInOtherLetterCaseIsRebuilt) {
  const char kUpperCache[] = "[Titanium]\r\ntitanium=1\r\npluginheight=140\r\n\r\n[NOTES]\r\n";
  layout_test::SetBuildInputs(L"NOTES");
  BuildHotspotCache(layout_test::BuildRequest());
  EXPECT_EQ(Cache(), kUpperCache);
  SetLastWriteTime(CachePath(), 200);  // newer than the layout
  layout_test::SetBuildInputs(L"Notes");
  {
    ExplanationCapture capture;
    BuildHotspotCache(layout_test::BuildRequest());
    EXPECT_EXPLAINED(capture, L"cache: \"" + CallPath(CachePath()) + L"\" is newer than the layout \"" +
                                  CallPath(LayoutPath()) + L"\" but was written for another letter case of the "
                                  L"panel name \"Notes\": rebuilding");
  }
  EXPECT_EQ(Cache(), kExampleCache);
  SetLastWriteTime(CachePath(), 200);
  layout_test::SetBuildInputs(L"NOTES");
  BuildHotspotCache(layout_test::BuildRequest());
  EXPECT_EQ(Cache(), kUpperCache);
}

TEST_F(HotspotCacheTest, TellsThePanelACacheWasWrittenFor) {
  struct Case {
    const char* bytes;
    const wchar_t* panel;
    bool isFor;
  };
  const Case cases[] = {
      {kExampleCache, L"Notes", true},
      {kExampleCache, L"NOTES", false},
      {kExampleCache, L"Note", false},
      {kExampleCache, L"Notes]", false},
      {"[Titanium]\r\ntitanium=0\r\npluginheight=-2147483648\r\n\r\n[Notes]\r\n", L"Notes", true},
      {"[Titanium]\r\ntitanium=1\r\npluginheight=140\r\n\r\n[Titanium]\r\nA=1,2,3,4\r\n", L"Titanium", true},
      {"[Titanium]\r\ntitanium=1\r\npluginheight=140\r\n\r\n[N\xC3\xB6tes]\r\n", L"N\x00F6tes", true},
      {"[Titanium]\r\ntitanium=1\r\npluginheight=140\r\n\r\n[N\xC3\xB6tes]\r\n", L"N\x00D6tes", false},
      {"[Titanium]\r\ntitanium=1\r\npluginheight=140\r\n\r\n[Notes]", L"Notes", false},  // cut
      {"[Notes]\r\nMail=10,20,100,60\r\n", L"Notes", false},
      {"", L"Notes", false},
  };
  for (const Case& c : cases) {
    device_.WriteFile(CachePath(), c.bytes);
    EXPECT_EQ(HotspotCacheIsFor(CallPath(CachePath()).c_str(), c.panel), c.isFor) << "case " << &c - cases;
  }
  // A heading longer than most, read whole or cut.
  const std::string header = "[Titanium]\r\ntitanium=1\r\npluginheight=140\r\n\r\n[";
  device_.WriteFile(CachePath(), header + std::string(200, 'N') + "]\r\n");
  EXPECT_TRUE(HotspotCacheIsFor(CallPath(CachePath()).c_str(), std::wstring(200, L'N').c_str()));
  EXPECT_FALSE(HotspotCacheIsFor(CallPath(CachePath()).c_str(), std::wstring(199, L'N').c_str()));
  device_.WriteFile(CachePath(), header + std::string(200, 'N') + "]");
  EXPECT_FALSE(HotspotCacheIsFor(CallPath(CachePath()).c_str(), std::wstring(200, L'N').c_str()));
  device_.RemoveFile(CachePath());
  EXPECT_FALSE(HotspotCacheIsFor(CallPath(CachePath()).c_str(), L"Notes"));
}

// A layout of the Notes panel with `count` images whose IDs start with tag.
std::string ManyImagesLayout(const std::string& tag, int count) {
  std::string layout =
      "<Layout><TitaniumListView ID=\"HomeNav\"><Layer ID=\"Focus\" Height=\"140\"/></TitaniumListView>"
      "<Layer ID=\"NotesExpanded\"><Layer ID=\"Page\">\n";
  for (int i = 0; i < count; ++i) {
    layout += "<Image ID=\"" + tag + std::to_string(i) + "\" Left=\"1\" Top=\"2\" Width=\"3\" Height=\"4\"/>\n";
  }
  return layout + "</Layer></Layer></Layout>\n";
}

#if defined(_WIN32)
bool TemporaryFileShows(const std::wstring& cachePath) {
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW((cachePath + L".*.tmp").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return false;
  FindClose(search);
  return true;
}

// Runs a rebuild while another thread plays the home screen: it moves
// `replacement` over the layout the moment the rebuild's temporary file shows,
// that is after the layout was parsed and before the cache is moved into
// place. True when the move came before the rebuild was done; on a busy
// machine it may come later.
bool RebuildWhileTheLayoutIsReplaced(const std::wstring& replacement) {
  std::atomic<bool> built{false};
  bool replaced = false;
  std::thread homeScreen([&] {
    while (!built && !TemporaryFileShows(CallPath(CachePath()))) {
    }
    replaced = !built && ReplaceDeviceFile(CallPath(replacement).c_str(), CallPath(LayoutPath()).c_str());
  });
  BuildHotspotCache(layout_test::BuildRequest());
  built = true;
  homeScreen.join();
  return replaced;
}
#else
struct LayoutReplacement {
  std::wstring replacement;
  bool moved = false;
  bool tried = false;
};

// Moves the replacement over the layout when the rebuild creates its
// temporary file (its file-write line), in the rebuild's own thread.
void ReplaceTheLayoutAtTheTemporaryFile(void* context, const std::string& line) {
  LayoutReplacement& r = *static_cast<LayoutReplacement*>(context);
  if (r.tried || line.rfind("file-write ", 0) != 0 || line.find(".tmp\"") == std::string::npos) return;
  r.tried = true;
  r.moved = ReplaceDeviceFile(CallPath(r.replacement).c_str(), CallPath(LayoutPath()).c_str());
}

// The simulated device lets the test act at the exact moment: the move comes
// after the layout was parsed and before the cache is moved into place.
bool RebuildWhileTheLayoutIsReplaced(const std::wstring& replacement) {
  LayoutReplacement r{replacement};
  ExplanationCapture capture;
  SimObserveTrace(ReplaceTheLayoutAtTheTemporaryFile, &r);
  BuildHotspotCache(layout_test::BuildRequest());
  SimObserveTrace(nullptr, nullptr);
  EXPECT_TRUE(r.moved) << "the layout was not replaced while the rebuild ran";
  EXPECT_EXPLAINED(capture, L"cache: the layout \"" + CallPath(LayoutPath()) +
                                L"\" changed while it was read: the cache is removed and built once more");
  return r.moved;
}
#endif

// A layout replaced while a rebuild parses it must not leave a cache of the
// old layout that the next tap trusts: after the next build the cache is the
// new layout's. The replacement is written before the rebuild, so its time is
// older than the cache the rebuild writes.
TEST_F(HotspotCacheBuilderTest, ALayoutReplacedDuringARebuildIsNotCachedAsTheOldOne) {
  const std::string oldLayout = ManyImagesLayout("Old", 4000);
  const std::string newLayout = ManyImagesLayout("New", 4000);
  device_.WriteFile(LayoutPath(), newLayout);
  BuildHotspotCache(layout_test::BuildRequest());
  const std::string newCache = Cache();
  ASSERT_NE(newCache.find("New0="), std::string::npos);

  const std::wstring replacement = LayoutPath() + L".new";
  int replacedMidway = 0;
  for (int trial = 0; trial < 8; ++trial) {
    device_.RemoveFile(CachePath());
    device_.WriteFile(LayoutPath(), oldLayout);
    SetLastWriteTime(LayoutPath(), 100);
    device_.WriteFile(replacement, newLayout);  // written now: newer than the old layout
    ExplanationCapture capture;
    const bool replaced = RebuildWhileTheLayoutIsReplaced(replacement);
    // A rebuild that saw the change built the cache once more, from the new
    // layout: it is in place right after the rebuild, before any next tap.
    if (capture.Missing({L"cache: the layout \"" + CallPath(LayoutPath()) +
                         L"\" changed while it was read: the cache is removed and built once more"})
            .empty()) {
      EXPECT_TRUE(Cache() == newCache) << "trial " << trial << ": right after the rebuild that saw the change";
    }
    if (replaced) {
      ++replacedMidway;
    } else {  // the rebuild was done first: the new layout comes after it
      device_.WriteFile(replacement, newLayout);
      ASSERT_TRUE(ReplaceDeviceFile(CallPath(replacement).c_str(), CallPath(LayoutPath()).c_str()));
    }
    BuildHotspotCache(layout_test::BuildRequest());  // the next tap
    EXPECT_TRUE(Cache() == newCache) << "trial " << trial << (replaced ? ": replaced mid-way" : "");
  }
  RecordProperty("replacedMidway", replacedMidway);
}

TEST_F(HotspotCacheBuilderTest, KeepsTheCacheWhenTheLayoutCannotBeRead) {
  WriteOldCache(-1);
  device_.RemoveFile(LayoutPath());
  BuildHotspotCache(layout_test::BuildRequest());
  EXPECT_EQ(Cache(), kOldCache);
}

// A tap that holds the cache open for reading keeps another tap from moving
// a new cache over it, as on Windows: the old cache stays whole, and the next
// write after the reader is done lands.
TEST_F(HotspotCacheTest, ACacheOpenForReadingIsNotReplacedUntilItIsClosed) {
  IniStore mail, phone;
  mail.AddEntry(L"Mail", L"10,20,100,60", L"Mail");
  phone.AddEntry(L"Phone", L"130,20,100,60", L"Phone");
  Write(L"Notes", true, 140, mail);
  const std::string old = Cache();
  FILE* reader = OpenDeviceFile(CallPath(CachePath()).c_str(), "rb");
  ASSERT_NE(reader, nullptr);
  Write(L"Notes", true, 140, phone);
  fclose(reader);
  EXPECT_EQ(Cache(), old);
  Write(L"Notes", true, 140, phone);
  EXPECT_NE(Cache().find("Phone="), std::string::npos);
}

// What the freshness check saw and chose; the times are those the fixture
// set (the layout at 100 s after 2020-01-01).
TEST_F(HotspotCacheBuilderTest, ExplainsWhyTheCacheIsOrIsNotRebuilt) {
  const std::wstring cache = L"\"" + CallPath(CachePath()) + L"\"";
  const std::wstring layout = L"\"" + CallPath(LayoutPath()) + L"\"";
  const std::wstring written = L"cache: wrote " + cache + L" with 2 hotspots in [Notes]";
  struct Case {
    int cacheAge;  // seconds after the layout; 1000: no cache
    std::vector<std::wstring> lines;
  };
  const Case cases[] = {
      {1000, {L"cache: " + cache + L" is missing or unreadable: rebuilding it from the layout " + layout,
              L"layout: TitaniumListView with ID \"HomeNav\" found: titanium=1",
              L"layout: Layer \"Focus\" Height \"140\" read as plugin height 140", written}},
      {-1, {L"cache: " + cache + L" (2020-01-01 00:01:39 UTC) is older than the layout " + layout +
                L" (2020-01-01 00:01:40 UTC): rebuilding",
            written}},
      {0, {L"cache: " + cache + L" (2020-01-01 00:01:40 UTC) is as old as the layout " + layout +
               L" (2020-01-01 00:01:40 UTC): rebuilding",
           written}},
      {1, {L"cache: " + cache + L" (2020-01-01 00:01:41 UTC) is newer than the layout " + layout +
               L" (2020-01-01 00:01:40 UTC): kept as it is"}},
  };
  for (const Case& c : cases) {
    device_.RemoveFile(CachePath());
    if (c.cacheAge != 1000) WriteOldCache(c.cacheAge);
    ExplanationCapture capture;
    BuildHotspotCache(layout_test::BuildRequest());
    EXPECT_EQ(capture.Missing(c.lines), "") << "cache " << c.cacheAge << " s after the layout";
    if (c.cacheAge == 1) {
      EXPECT_EQ(capture.lines.size(), 1u) << capture.All();
    }
  }
}

// Layouts that write nothing say why, and whether an old cache stays.
TEST_F(HotspotCacheBuilderTest, ExplainsALayoutThatWritesNothing) {
  struct Case {
    const char* layout;  // a corpus fixture
    bool oldCache;
    std::wstring line;
  };
  const std::wstring stays = L": nothing written, the old cache (2020-01-01 00:01:39 UTC) stays and is read";
  const std::wstring refused = L"cache: the layout \"" + CallPath(LayoutPath()) + L"\" is refused: ";
  const Case cases[] = {
#if defined(_WIN32)
      // Wine's MSXML gives no line for the error.
      {"corpus/bad_mismatched_tags.cpr", true, refused + L"not well-formed*" + stays},
#else
      {"corpus/bad_mismatched_tags.cpr", true, refused + L"not well-formed at line 5*" + stays},
#endif
      {"corpus/hostile_external_dtd.cpr", false,
       refused + L"document type declaration*: nothing written, and there is no cache to read"},
      {"corpus/no_home_nav.cpr", true, L"cache: the layout has no TitaniumListView or BronzeListView with ID "
                                       L"\"HomeNav\"" + stays},
  };
  for (const Case& c : cases) {
    device_.RemoveFile(CachePath());
    device_.WriteFile(LayoutPath(), layout_test::Fixture(c.layout));
    SetLastWriteTime(LayoutPath(), 100);
    if (c.oldCache) WriteOldCache(-1);
    ExplanationCapture capture;
    BuildHotspotCache(layout_test::BuildRequest());
    EXPECT_EXPLAINED(capture, c.line);
  }
}

TEST_F(HotspotCacheBuilderTest, ExplainsTheListViewAndTheLayersFound) {
  struct Case {
    const char* layout;
    const wchar_t* panel;
    std::vector<std::wstring> lines;
  };
  const Case cases[] = {
      {"corpus/bronze.cpr", L"Notes",
       {L"layout: BronzeListView with ID \"HomeNav\" found (no TitaniumListView with that ID): titanium=0"}},
      {"corpus/focus_missing.cpr", L"Notes",
       {L"layout: the list view has no Layer with ID \"Focus\": plugin height 0"}},
      {"corpus/example.cpr", L"notes",
       {L"layout: no Layer with ID \"notesExpanded\" under the root (letter case counts): the cache gets no "
        L"hotspots",
        L"cache: wrote \"" + CallPath(CachePath()) + L"\" with 0 hotspots in [notes]"}},
      {"corpus/page_layer_missing.cpr", L"Notes",
       {L"layout: Layer \"NotesExpanded\" has no Layer with ID \"Page\": the cache gets no hotspots"}},
  };
  for (const Case& c : cases) {
    device_.RemoveFile(CachePath());
    device_.WriteFile(LayoutPath(), layout_test::Fixture(c.layout));
    layout_test::SetBuildInputs(c.panel);
    ExplanationCapture capture;
    BuildHotspotCache(layout_test::BuildRequest());
    EXPECT_EQ(capture.Missing(c.lines), "") << c.layout;
  }
}

#if !defined(_WIN32)

void FillBigStore(IniStore* store, wchar_t tag) {
  for (int i = 0; i < 20000; ++i) {
    std::wstring key = std::wstring(1, tag) + std::to_wstring(i);
    store->AddEntry(key.c_str(), L"1000,2000,3000,4000", key.c_str());
  }
}

std::vector<std::filesystem::path> TemporaryFiles() {
  std::string folder;
  std::vector<std::filesystem::path> found;
  const std::wstring wideName = layout_test::TestFileName(".dat");
  const std::string cacheName(wideName.begin(), wideName.end());
  EXPECT_TRUE(SimMapPath(L"\\Windows", &folder));
  for (const auto& item : std::filesystem::directory_iterator(folder)) {
    if (item.path().filename().string().rfind(cacheName + ".", 0) == 0) {
      found.push_back(item.path());
    }
  }
  return found;
}

std::string TemporaryFilesBesideCache() {
  std::string names;
  for (const auto& path : TemporaryFiles()) names += path.filename().string() + " ";
  return names;
}

void RemoveTemporaryFiles() {
  for (const auto& path : TemporaryFiles()) std::filesystem::remove(path);
}

TEST_F(HotspotCacheTest, FailedMoveKeepsOldCacheAndRemovesTheTemporaryFile) {
  device_.WriteFile(CachePath(), kOldCache);
  device_.SetSetting("Fail", "ReplaceDeviceFile", "1");
  Write(L"Notes", true, 1, IniStore());
  EXPECT_EQ(Cache(), kOldCache);
  EXPECT_EQ(TemporaryFilesBesideCache(), "");
}

// A writer killed while it writes leaves the old cache or the new one, whole,
// never a cut file. The writer is killed as soon as a write shows: a
// temporary file beside the cache, or a cache that is neither old nor new.
TEST_F(HotspotCacheTest, WriterKilledMidWayLeavesAWholeCache) {
  IniStore small, big;
  small.AddEntry(L"Mail", L"10,20,100,60", L"Mail");
  FillBigStore(&big, L'B');
  Write(L"Notes", true, 140, big);
  const std::string whole = Cache();
  Write(L"Notes", true, 140, small);
  const std::string old = Cache();
  for (int round = 0; round < 5; ++round) {
    RemoveTemporaryFiles();
    pid_t writer = fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
      for (;;) Write(L"Notes", true, 140, big);
    }
    // Until the writer is caught mid-write; a loaded machine may take long to
    // get there, so the wait is bounded in time as well as in polls.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    for (int poll = 0; poll < 100000 && std::chrono::steady_clock::now() < giveUp; ++poll) {
      if (!TemporaryFilesBesideCache().empty()) break;
      const std::string now = Cache();
      if (now != old && now != whole) break;
    }
    kill(writer, SIGKILL);
    waitpid(writer, nullptr, 0);
    const std::string now = Cache();
    EXPECT_TRUE(now == old || now == whole) << "cut cache of " << now.size() << " bytes";
  }
  RemoveTemporaryFiles();
}

// Two writer processes at once: a reader meanwhile always finds one whole file.
TEST_F(HotspotCacheTest, RacingWriterProcessesNeverShowAHalfWrittenCache) {
  IniStore first, second;
  FillBigStore(&first, L'F');
  FillBigStore(&second, L'S');
  Write(L"Notes", true, 140, first);
  const std::string firstBytes = Cache();
  Write(L"Notes", true, 140, second);
  const std::string secondBytes = Cache();
  pid_t writers[2];
  for (int i = 0; i < 2; ++i) {
    writers[i] = fork();
    ASSERT_GE(writers[i], 0);
    if (writers[i] == 0) {
      for (int round = 0; round < 15; ++round) Write(L"Notes", true, 140, i == 0 ? first : second);
      _exit(0);
    }
  }
  int reads = 0, cut = 0;
  while (waitpid(writers[0], nullptr, WNOHANG) == 0 || waitpid(writers[1], nullptr, WNOHANG) == 0) {
    const std::string now = Cache();
    ++reads;
    if (now != firstBytes && now != secondBytes) ++cut;
  }
  waitpid(writers[0], nullptr, 0);
  waitpid(writers[1], nullptr, 0);
  EXPECT_EQ(cut, 0) << "of " << reads << " reads";
  EXPECT_EQ(TemporaryFilesBesideCache(), "");
}

#endif

// Two writer threads at once and a reader, on both builds.
//
// Reads the cache through the device when it can be opened at this instant
// (a writer's move may hold it); false otherwise. While it is open, the
// writers' moves over it fail, as on Windows.
bool ReadCacheNow(std::string* bytes) {
  return ReadDeviceFileBytes(CallPath(CachePath()).c_str(), bytes);
}

TEST_F(HotspotCacheTest, RacingWritersNeverShowAHalfWrittenCache) {
  IniStore stores[2];
  std::string wholes[2];
  for (int i = 0; i < 2; ++i) {
    for (int n = 0; n < 20000; ++n) {
      std::wstring key = std::wstring(1, i == 0 ? L'F' : L'S') + std::to_wstring(n);
      stores[i].AddEntry(key.c_str(), L"1000,2000,3000,4000", key.c_str());
    }
    Write(L"Notes", true, 140, stores[i]);
    wholes[i] = Cache();
  }
  std::atomic<int> running{2};
  auto writer = [&](int which) {
    for (int round = 0; round < 10; ++round) Write(L"Notes", true, 140, stores[which]);
    --running;
  };
  std::thread first(writer, 0), second(writer, 1);
  int reads = 0, cut = 0;
  while (running > 0) {
    std::string now;
    if (!ReadCacheNow(&now)) continue;
    ++reads;
    if (now != wholes[0] && now != wholes[1]) ++cut;
  }
  first.join();
  second.join();
  EXPECT_EQ(cut, 0) << "of " << reads << " reads";
}

}  // namespace
