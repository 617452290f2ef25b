/*
 * Checks the rules that turn stored settings into tap handling: stylus shift and vertical offset,
 * the rectangle of a cached hotspot line, whether an image value shows its hotspot, and which
 * definition files and panel names are used. The tests share no state and feed literal input to
 * free functions. The two hotspot tests build on each other: the first fixes the rectangle in
 * numbers, the second takes that rectangle as the measure for the shorter column check.
 */
#include "tapdispatch/tap_rules.h"

#include "settings/ini_store.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The shift is half the screen height less half the plugin height, each halved by itself: 400 - 70
// = 330 for both 140 and 141, where (800 - 141) / 2 would give 329. A titanium value of 2 counts
// as off, like 0.
TEST(TapGeometryTest, TitaniumShiftsTheStylusAndTakesTheResolutionOffset) {
  struct Case {
    const wchar_t* cache;
    bool titanium;
    int32_t shift;
    const wchar_t* offsetKey;
    int32_t offset;
  };
  const Case cases[] = {
      {L"[Titanium]\ntitanium=1\npluginheight=140\n", true, 330, L"480x800", 7},
      {L"[Titanium]\ntitanium=1\npluginheight=141\n", true, 330, L"480x800", 7},  // halving toward zero
      {L"", true, 330, L"480x800", 7},                                           // no cache: 1 and 140
      {L"[Titanium]\ntitanium=1\npluginheight=0\n", true, 400, L"480x800", 7},
      {L"[Titanium]\ntitanium=0\npluginheight=140\n", false, 0, L"Notes_480x800", -3},
      {L"[Titanium]\ntitanium=2\n", false, 0, L"Notes_480x800", -3},
  };
  IniFile settings;
  // The two keys hold different numbers, so the offset that comes back shows which key was looked
  // up.
  settings.LoadText(L"[Offsets]\n480x800=7\nNotes_480x800=-3\n");
  for (const Case& c : cases) {
    IniFile cache;
    cache.LoadText(c.cache);
    const TapGeometry g = ReadTapGeometry(cache, settings, L"Notes", L"480x800", 800);
    // The index is a pointer difference, so c must stay a reference into cases.
    EXPECT_EQ(g.titanium, c.titanium) << "case " << &c - cases;
    EXPECT_EQ(g.stylusShift, c.shift) << "case " << &c - cases;
    EXPECT_EQ(g.offsetKey, c.offsetKey) << "case " << &c - cases;
    EXPECT_EQ(g.verticalOffset, c.offset) << "case " << &c - cases;
  }
}

TEST(HotspotCacheRectTest, ReadsFieldsAsWtolAndAddsTheOffsetToTheTop) {
  struct Case {
    const wchar_t* value;
    RECT rect;
  };
  // Width and height are added to the left and to the shifted top: 10,150,100,60 with offset 20
  // ends at 110 and 170 + 60 = 230. A missing or unreadable field counts as 0.
  const Case cases[] = {
      {L"10,150,100,60", {10, 170, 110, 230}},
      {L"10,150", {10, 170, 10, 170}},
      {L"5px,x,3,4", {5, 20, 8, 24}},
      {L"-5, 7 ,10,10", {-5, 27, 5, 37}},
  };
  for (const Case& c : cases) {
    const RECT r = HotspotCacheRect(c.value, 20);
    EXPECT_EQ(r.left, c.rect.left) << "case " << &c - cases;
    EXPECT_EQ(r.top, c.rect.top) << "case " << &c - cases;
    EXPECT_EQ(r.right, c.rect.right) << "case " << &c - cases;
    EXPECT_EQ(r.bottom, c.rect.bottom) << "case " << &c - cases;
  }
}

// The scan passes over a line by its columns alone: they must agree with the
// whole rectangle's for every line, odd ones too.
TEST(HotspotCacheRectTest, ColumnsHoldExactlyWhereTheRectangleDoes) {
  const wchar_t* const values[] = {
      L"10,150,100,60", L"10,150", L"10", L"", L"5px,x,3,4", L"-5, 7 ,10,10", L" 3,,4,5", L"x,1,2,3",
      L"7,8,-3,1", L"2147483640,0,100,1", L"-2147483648,0,5,5", L"4,5,6", L"1,2,3,4,5", L",,9,9", L"+4,1,+2,1"};
  // The right edge is excluded, so 109 and 110 sit on either side of the end of 10,150,100,60. A
  // width of -3 from 7 ends at 4 and holds no x.
  const LONG xs[] = {-2147483647 - 1, -6, -5, -1, 0, 1, 3, 4, 5, 6, 7, 9, 10, 11, 109, 110, 2147483645, 2147483647};
  for (const wchar_t* const& value : values) {
    const RECT rect = HotspotCacheRect(value, 0);
    for (LONG x : xs) {
      EXPECT_EQ(HotspotCacheColumnsHold(value, x), x >= rect.left && x < rect.right)
          << "case " << &value - values << ", x " << x;
    }
  }
}

TEST(ImageValueTest, OnlyAnEmptyValueOrNullPngInLowerCaseSwitchesOff) {
  EXPECT_FALSE(ImageValueShowsHotspot(L""));
  EXPECT_FALSE(ImageValueShowsHotspot(L"\\icons\\null.png"));
  EXPECT_TRUE(ImageValueShowsHotspot(L"\\icons\\Null.png"));
  EXPECT_TRUE(ImageValueShowsHotspot(L"NULL.PNG"));
  EXPECT_TRUE(ImageValueShowsHotspot(L"\\icons\\mail.png"));
}

TEST(DefinitionFilesTest, PanelFolderSkinFirstThenTheProgramFolder) {
  DefinitionFiles files;
  ComposeDefinitionFiles(L"\\Storage\\Skins", L"Dark", L"\\Program Files", L"\\Program Files\\Orvalink\\",
                         L"Notes", &files);
  EXPECT_EQ(std::wstring(files.first), L"\\Storage\\Skins\\Dark.orv");
  EXPECT_EQ(std::wstring(files.second), L"\\Program Files\\Orvalink\\Notes.orv");
  ComposeDefinitionFiles(L"", L"", L"\\Program Files", L"\\Program Files\\Orvalink\\", L"Notes", &files);
  EXPECT_EQ(std::wstring(files.first), L"\\Program Files\\Notes\\Notes.orv");
  EXPECT_EQ(std::wstring(files.skin), L"Notes");
}

// Only the exact names "." and ".." are refused for their dots; "..." and "a.b" pass.
TEST(PanelNameTest, RefusesNamesThatLeaveTheKeyOrTheFolder) {
  for (const wchar_t* bad : {L"", L".", L"..", L"a\\b", L"a/b", L"a\tb", L"a\x85", L"a*b", L"a?b", L"a<b", L"a>b",
                             L"a|b", L"a\"b", L"a:b"}) {
    EXPECT_FALSE(IsUsablePanelName(bad)) << static_cast<const void*>(bad);
  }
  // CON.x is a device only to desktop Windows: the phone stores the file.
  for (const wchar_t* good : {L"Notes", L"My Panel", L"...", L"a.b", L"CON.x", L"a#b%c&d"}) {
    EXPECT_TRUE(IsUsablePanelName(good));
  }
}

}  // namespace
