// The calls that hand the invocation context down to the lower subsystems:
// each must pass the context's own values, each in its place.
#include "tapdispatch/context_adapters.h"

#include "platform/common/wide_text.h"
#include "tapdispatch/invocation_context.h"
#include "tests/support/test_device.h"
#include "tests/unit/effect_lines.h"
#include "tests/unit/layout_test_support.h"
#include "tests/unit/sample_pictures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Fills the global gContext with known values and checks that macro expansion, the cache build and
// the press feedback each use the right ones. Because the tests share that one global, the fixture
// resets it before and after each test, so a value set in one cannot satisfy another. Results are
// read from the outside: the macro result buffer, the bytes of the cache file, and the effect
// lines in the simulated device's trace.
class ContextAdaptersTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetInvocationContext(); }
  void TearDown() override { ResetInvocationContext(); }
};

TEST_F(ContextAdaptersTest, MacrosExpandToTheContextsFoldersIntoItsResultBuffer) {
  // Each folder gets a text of its own, so two folders passed in each other's place fail the test
  // instead of passing by chance.
  CopyText(gContext.programFilesFolder, kFolderCapacity, L"\\PF");
  CopyText(gContext.windowsFolder, kFolderCapacity, L"\\WIN");
  CopyText(gContext.myMusicFolder, kFolderCapacity, L"\\MUSIC");
  CopyText(gContext.myVideoFolder, kFolderCapacity, L"\\VIDEO");
  CopyText(gContext.myPicturesFolder, kFolderCapacity, L"\\PICTURES");
  struct Case {
    const wchar_t* text;
    const wchar_t* expected;
  };
  const Case cases[] = {
      {L"%PROGRAMFILES%", L"\\PF"},   {L"%ORVALINK%", L"\\PF\\Orvalink"}, {L"%WINDOWS%", L"\\WIN"},
      {L"%MYMUSIC%", L"\\MUSIC"},     {L"%MYVIDEO%", L"\\VIDEO"},         {L"%MYPICTURES%", L"\\PICTURES"},
  };
  for (const Case& c : cases) {
    // This compares addresses, not texts: the returned pointer must be the context's own buffer.
    // Each call overwrites the result of the one before, so the text is checked within the same
    // round.
    EXPECT_EQ(ExpandPathMacros(c.text), gContext.macroResult);
    EXPECT_EQ(std::wstring(gContext.macroResult), c.expected) << "case " << &c - cases;
  }
}

// The panel name heads the cache's section; the expanded-layer ID, not one
// made from the panel name, picks the layer.
TEST_F(ContextAdaptersTest, BuilderWorksOnTheContextsPathsPanelAndLayer) {
  TestDevice device;
  layout_test::SetBuildInputs(L"Notes");
  device.WriteFile(layout_test::LayoutPath(), layout_test::Fixture("corpus/example.cpr"));
  CopyText(gContext.layoutPath, kTextCapacity, CallPath(layout_test::LayoutPath()).c_str());
  CopyText(gContext.hotspotCachePath, kTextCapacity, CallPath(layout_test::CachePath()).c_str());

  struct Case {
    const wchar_t* panel;
    const wchar_t* layer;
    const char* cache;
  };
  // The second case changes only the panel: the heading becomes [Other] and both hotspots stay.
  // The third changes only the layer: the heading stays and the hotspots go.
  const Case cases[] = {
      {L"Notes", L"NotesExpanded",
       "[Titanium]\r\ntitanium=1\r\npluginheight=140\r\n\r\n[Notes]\r\n"
       "Phone=130,20,100,60\r\nMail=10,20,100,60\r\n"},
      {L"Other", L"NotesExpanded",
       "[Titanium]\r\ntitanium=1\r\npluginheight=140\r\n\r\n[Other]\r\n"
       "Phone=130,20,100,60\r\nMail=10,20,100,60\r\n"},
      {L"Notes", L"OtherExpanded", "[Titanium]\r\ntitanium=1\r\npluginheight=140\r\n\r\n[Notes]\r\n"},
  };
  for (const Case& c : cases) {
    // Each case starts without a cache, so the bytes compared below cannot be left over from the
    // case before.
    device.RemoveFile(layout_test::CachePath());
    CopyText(gContext.panelName, kTextCapacity, c.panel);
    CopyText(gContext.expandedLayerId, kTextCapacity, c.layer);
    BuildHotspotCache(ContextCacheRequest());
    EXPECT_EQ(device.ReadFile(layout_test::CachePath()), c.cache) << "case " << &c - cases;
  }
  device.RemoveFile(layout_test::CachePath());
  device.RemoveFile(layout_test::LayoutPath());
}

#if !defined(_WIN32)

// The feedback reads the settings file named by the context, afresh rather
// than from the main settings store, and the picture fallback under the
// context's panel and page, with the context's folders for the macros.
TEST_F(ContextAdaptersTest, FeedbackReadsTheContextsSettingsFilePageKeyAndFolders) {
  TestDevice device;
  device.SetSetting("Windows", "host", "Confetti, -, 0, 100, 480, 700");
  HWND window = FindWindowW(L"Confetti", nullptr);
  ASSERT_NE(window, nullptr);
  const wchar_t kSettings[] = L"\\Program Files\\Orvalink\\Orvalink.ini";
  CopyText(gContext.mainSettingsPath, kFolderCapacity, kSettings);
  CopyText(gContext.windowsFolder, kFolderCapacity, L"\\Pictures here");
  CopyText(gContext.panelName, kTextCapacity, L"Weather");
  CopyText(gContext.pageName, kTextCapacity, L"Page2");
  // The store says NONE and the file written next says PICTURE, so a blended picture in the trace
  // proves that the file was the one read.
  gContext.mainSettings.LoadText(L"[Click]\r\nType=NONE\r\n");
  device.WriteFile(kSettings, "[Click]\r\nType=PICTURE\r\nAlpha=100\r\n");
  device.WriteFile(L"\\Pictures here\\h1.png", SamplePng3x2());
  // The picture is found only if panel, page and key all match this registry path, and its macro
  // gives the path in the trace only with the context's Windows folder.
  gContext.registry.WriteString(HKEY_LOCAL_MACHINE, L"Software\\Microsoft\\CHome\\Weather\\Page2", L"h1",
                                L"%WINDOWS%\\h1.png");

  // The rectangle is 100 by 100. Its top of 150 is expected as 50 in the blend line, which fits
  // the 100 in the host window's setting above.
  RECT rect = {10, 150, 110, 250};
  ShowPressFeedback(window, &rect, L"h1", true);
  ShowPressFeedback(window, nullptr, nullptr, false);
  const std::vector<std::string> expected = {
      "load-image \"\\\\Pictures here\\\\h1.png\" ok",
      "alpha-blend host 10,50,100,100 from \"\\\\Pictures here\\\\h1.png\" 3x2 alpha=255 op=0 flags=0 format=0",
      "invalidate host all erase=0"};
  // No draw-edge line is expected, yet that kind is picked too, so an edge drawn besides the
  // picture would fail the comparison.
  EXPECT_EQ(EffectLines(device.Trace(), {"draw-edge", "alpha-blend", "load-image", "invalidate"}), expected);
}

#endif

}  // namespace
