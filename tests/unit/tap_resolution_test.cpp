#include "tapdispatch/tap_resolution.h"

#include "platform/common/wide_text.h"
#include "tapdispatch/invocation_context.h"
#include "tests/support/test_device.h"
#include "tests/unit/explanation_capture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const wchar_t kHome[] = L"Software\\Microsoft\\CHome";
const wchar_t kPanelKey[] = L"Software\\Microsoft\\CHome\\TapNotes";
const wchar_t kPageKey[] = L"Software\\Microsoft\\CHome\\TapNotes\\Page1";
const std::wstring kCachePath = L"\\Program Files\\Orvalink\\TapNotes_480x800.dat";
const std::wstring kPanelFile = L"\\Program Files\\TapNotes\\TapNotes.orv";    // first choice
const std::wstring kProgramFile = L"\\Program Files\\Orvalink\\TapNotes.orv";  // second choice

// The titanium example: 480x800, plugin height 140, Mail at 10,150,100,60.
const char kTitaniumCache[] =
    "[Titanium]\r\ntitanium=1\r\npluginheight=140\r\n\r\n[TapNotes]\r\nMail=10,150,100,60\r\n";
const char kMailDefinition[] = "[Page1]\r\nMail=\\Windows\\pmail.exe\r\n";

RECT Rect(LONG left, LONG top, LONG right, LONG bottom) {
  RECT r;
  SetRect(&r, left, top, right, bottom);
  return r;
}

std::string Describe(const RECT& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) +
         "," + std::to_string(r.bottom);
}

// ASCII names for failure messages.
std::string SimpleName(const wchar_t* text) {
  std::string name;
  for (; *text != 0; ++text) name += *text < 128 ? static_cast<char>(*text) : '?';
  return name;
}

#define EXPECT_RECT(actual, expected) EXPECT_EQ(Describe(actual), Describe(expected))

class TapResolutionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Only this test's panel keys: other tests may use the home screen's key
    // meanwhile (under Wine they share one registry).
    device_.ForgetKeyAfterwards(std::wstring(L"HKLM\\") + kPanelKey);
    device_.ForgetKeyAfterwards(L"HKLM\\Software\\Microsoft\\CHome\\TapEvil");
    StartCase();
  }
  // A fresh context for each case of a table: the device's files and values
  // stay, each case writes its own.
  void StartCase() {
    ResetInvocationContext();
    CopyText(gContext.programFolder, kFolderCapacity, CallPath(L"\\Program Files\\Orvalink\\").c_str());
    CopyText(gContext.programFilesFolder, kFolderCapacity, CallPath(L"\\Program Files").c_str());
    gContext.screenWidth = 480;
    gContext.screenHeight = 800;
    CopyText(gContext.resolutionTag, kResolutionTagCapacity, L"480x800");
    CopyText(gContext.panelName, kTextCapacity, L"TapNotes");
    CopyText(gContext.pageName, kTextCapacity, L"Page1");
    gContext.stylus = POINT{50, 500};
  }
  void TearDown() override {
    if (layoutNamed_) SetValue(kHome, L"CPRFile", L"");  // read as missing again
    ResetInvocationContext();
  }

  void SetValue(const wchar_t* key, const wchar_t* name, const wchar_t* text) {
    ASSERT_TRUE(gContext.registry.WriteString(HKEY_LOCAL_MACHINE, key, name, text));
  }
  std::wstring Value(const wchar_t* key, const wchar_t* name) {
    return gContext.registry.ReadString(HKEY_LOCAL_MACHINE, key, name);
  }
  void Settings(const wchar_t* text) { gContext.mainSettings.LoadText(text); }
  bool Resolve() { return ResolveTap(result_); }

  void NameLayout(const wchar_t* baseName) {
    SetValue(kHome, L"CPRFile", baseName);
    layoutNamed_ = true;
  }

  TestDevice device_;
  TapResult result_;
  bool layoutNamed_ = false;
};

TEST_F(TapResolutionTest, TitaniumExampleHitsMailWithItsFeedbackRectangle) {
  device_.WriteFile(kCachePath, kTitaniumCache);
  device_.WriteFile(kPanelFile, kMailDefinition);
  SetValue(kPageKey, L"Mail", L"icons\\mail.png");

  ASSERT_TRUE(Resolve());
  EXPECT_STREQ(result_.hotspotId, L"Mail");
  EXPECT_STREQ(result_.actionText, L"\\Windows\\pmail.exe");
  EXPECT_RECT(result_.hotspotRect, Rect(10, 150, 110, 210));
  EXPECT_RECT(result_.feedbackRect, Rect(10, 480, 110, 540));
  EXPECT_EQ(gContext.stylus.y, 170);
  EXPECT_EQ(gContext.stylus.x, 50);

  EXPECT_EQ(Value(kPanelKey, L"OrvalinkPage"), L"Page1");  // the panel key was created
  EXPECT_STREQ(gContext.expandedLayerId, L"TapNotesExpanded");
  EXPECT_STREQ(gContext.layoutPath, L"\\Windows\\_480x800.cpr");  // no "CPRFile"
  EXPECT_EQ(std::wstring(gContext.hotspotCachePath), CallPath(kCachePath));
  EXPECT_EQ(std::wstring(gContext.panelDefinitionPath), CallPath(kPanelFile));
}

struct StylusCase {
  const char* name;
  const char* cacheHeader;  // before the [TapNotes] section
  const char* hotspot;      // the Mail line's numbers
  const wchar_t* settings;  // the main settings file
  int screenHeight;
  LONG stylusY;
  LONG adjustedY;
  bool hit;
  RECT feedback;
};

// The stylus correction of titanium mode, the two [Offsets] keys and the
// rectangle edges.
TEST_F(TapResolutionTest, StylusCorrectionAndOffsets) {
  const char* titanium = "[Titanium]\r\ntitanium=1\r\npluginheight=140\r\n";
  const char* bronze = "[Titanium]\r\ntitanium=0\r\npluginheight=140\r\n";
  const StylusCase cases[] = {
      {"plugin 141 halves to 70", "[Titanium]\r\npluginheight=141\r\n", "10,150,100,60", L"", 800,
       500, 170, true, Rect(10, 480, 110, 540)},
      {"no Titanium section: 140", "", "10,150,100,60", L"", 800, 500, 170, true,
       Rect(10, 480, 110, 540)},
      {"halvings round toward zero", "[Titanium]\r\npluginheight=-141\r\n", "10,30,100,1", L"",
       801, 500, 30, true, Rect(10, 500, 110, 501)},
      {"titanium offset by resolution", titanium, "10,150,100,60",
       L"[Offsets]\r\n480x800=20\r\nTapNotes_480x800=-500\r\n", 800, 500, 170, true,
       Rect(10, 500, 110, 560)},
      {"titanium offset moves the hit test", titanium, "10,150,100,60",
       L"[Offsets]\r\n480x800=20\r\n", 800, 489, 159, false, Rect(0, 0, 0, 0)},
      {"titanium=0: no correction", bronze, "10,450,100,60", L"", 800, 500, 500, true,
       Rect(10, 450, 110, 510)},
      {"titanium=0: panel offset key", bronze, "10,450,100,60",
       L"[offsets]\r\n480x800=-400\r\ntapNOTES_480X800=20\r\n", 800, 500, 500, true,
       Rect(10, 470, 110, 530)},
      {"titanium=0: offset excludes y 465", bronze, "10,450,100,60",
       L"[Offsets]\r\nTapNotes_480x800=20\r\n", 800, 465, 465, false, Rect(0, 0, 0, 0)},
      {"titanium=2 is not titanium mode", "[Titanium]\r\ntitanium=2\r\n", "10,450,100,60", L"",
       800, 500, 500, true, Rect(10, 450, 110, 510)},
      {"missing numbers count as 0", bronze, "10,450,100", L"", 800, 450, 450, false,
       Rect(0, 0, 0, 0)},
      {"text after a number is ignored", bronze, "10px, 450 ,100x,60;", L"", 800, 500, 500, true,
       Rect(10, 450, 110, 510)},
  };
  for (const StylusCase& c : cases) {
    StartCase();
    device_.WriteFile(kCachePath, std::string(c.cacheHeader) + "\r\n[TapNotes]\r\nMail=" + c.hotspot +
                                      "\r\n");
    device_.WriteFile(kPanelFile, kMailDefinition);
    SetValue(kPageKey, L"Mail", L"mail.png");
    SetValue(kPageKey, L"ACTIONURLORV", L"fallback.exe");
    Settings(c.settings);
    gContext.screenHeight = c.screenHeight;
    gContext.stylus.y = c.stylusY;

    ASSERT_TRUE(Resolve()) << c.name;
    EXPECT_EQ(gContext.stylus.y, c.adjustedY) << c.name;
    EXPECT_STREQ(result_.hotspotId, c.hit ? L"Mail" : L"default") << c.name;
    EXPECT_STREQ(result_.actionText, c.hit ? L"\\Windows\\pmail.exe" : L"fallback.exe") << c.name;
    EXPECT_RECT(result_.feedbackRect, c.feedback) << c.name;
  }
}

struct EdgeCase {
  LONG x, y;
  bool inside;
};

// Left and top edges are inside, right and bottom edges outside.
TEST_F(TapResolutionTest, RectangleEdges) {
  const EdgeCase cases[] = {
      {10, 20, true},  {109, 79, true}, {110, 50, false},
      {50, 80, false}, {9, 50, false},  {50, 19, false},
  };
  for (const EdgeCase& c : cases) {
    StartCase();
    device_.WriteFile(kCachePath, "[Titanium]\r\ntitanium=0\r\n[TapNotes]\r\nMail=10,20,100,60\r\n");
    device_.WriteFile(kPanelFile, kMailDefinition);
    SetValue(kPageKey, L"Mail", L"mail.png");
    SetValue(kPageKey, L"ACTIONURLORV", L"fallback.exe");
    gContext.stylus = POINT{c.x, c.y};
    ASSERT_TRUE(Resolve());
    EXPECT_STREQ(result_.hotspotId, c.inside ? L"Mail" : L"default") << c.x << "," << c.y;
  }
}

struct ImageCase {
  const wchar_t* upperImage;  // nullptr: no value
  const wchar_t* expected;
};

// Two overlapping rectangles: the upper line wins unless its image value is
// empty or holds "null.png" (letter case significant).
TEST_F(TapResolutionTest, ImageValueDecidesBetweenOverlappingHotspots) {
  const ImageCase cases[] = {
      {nullptr, L"Lower"},
      {L"", L"Lower"},
      {L"icons\\null.png", L"Lower"},
      {L"icons\\null.png.bak", L"Lower"},
      {L"icons\\Null.png", L"Upper"},
      {L"icons\\upper.png", L"Upper"},
  };
  for (const ImageCase& c : cases) {
    StartCase();
    device_.WriteFile(kCachePath,
                      "[Titanium]\r\ntitanium=0\r\n[TapNotes]\r\nUpper=0,0,100,100\r\nLower=50,50,100,100\r\n");
    device_.WriteFile(kPanelFile, "[Page1]\r\nUpper=upper.exe\r\nLower=lower.exe\r\n");
    if (c.upperImage != nullptr) SetValue(kPageKey, L"Upper", c.upperImage);
    SetValue(kPageKey, L"Lower", L"lower.png");
    gContext.stylus = POINT{60, 60};
    ASSERT_TRUE(Resolve());
    EXPECT_STREQ(result_.hotspotId, c.expected);
  }
}

TEST_F(TapResolutionTest, PathAndSkinNameTheFirstDefinitionFile) {
  device_.WriteFile(kCachePath, kTitaniumCache);
  device_.WriteFile(L"\\Storage Card\\Panels\\Blue.orv", "[Page1]\r\nMail=blue.exe\r\n");
  device_.WriteFile(kPanelFile, "[Page1]\r\nMail=notes.exe\r\n");
  SetValue(kPanelKey, L"Path", CallPath(L"\\Storage Card\\Panels").c_str());
  SetValue(kPanelKey, L"Skin", L"Blue");
  SetValue(kPageKey, L"Mail", L"mail.png");
  ASSERT_TRUE(Resolve());
  EXPECT_STREQ(result_.actionText, L"blue.exe");
  EXPECT_EQ(std::wstring(gContext.panelDefinitionPath), CallPath(L"\\Storage Card\\Panels\\Blue.orv"));
  device_.RemoveFile(L"\\Storage Card\\Panels\\Blue.orv");
}

// Two definition files with a page default each; "Lost" (all of the screen,
// before what the cache lists after it) is defined in neither.
void WriteTwoDefinitionFiles(TestDevice& device, const char* cacheLines) {
  device.WriteFile(kCachePath, std::string("[TapNotes]\r\nLost=0,0,480,800\r\n") + cacheLines);
  device.WriteFile(kPanelFile, "[Page1]\r\ndefault=from-panel-folder.exe\r\n");
  device.WriteFile(kProgramFile, "[Page1]\r\nMail=program-folder.exe\r\ndefault=last-loaded.exe\r\n");
}

// A hotspot found only in the program folder's file is taken from there, past
// one found in neither.
TEST_F(TapResolutionTest, TheSecondDefinitionFileDefinesWhatTheFirstLacks) {
  WriteTwoDefinitionFiles(device_, "Mail=10,150,100,60\r\n");
  SetValue(kPageKey, L"Lost", L"lost.png");
  SetValue(kPageKey, L"Mail", L"mail.png");
  SetValue(kPageKey, L"ACTIONURLORV", L"registry.exe");

  ASSERT_TRUE(Resolve());
  EXPECT_STREQ(result_.hotspotId, L"Mail");
  EXPECT_STREQ(result_.actionText, L"program-folder.exe");
  EXPECT_EQ(std::wstring(gContext.panelDefinitionPath), CallPath(kProgramFile));
}

// A candidate defined in neither file is passed over; the page default then
// comes from the file loaded last, the program folder's.
TEST_F(TapResolutionTest, TheFileLoadedLastGivesThePageDefaultAfterARejectedCandidate) {
  WriteTwoDefinitionFiles(device_, "");
  SetValue(kPageKey, L"Lost", L"lost.png");
  SetValue(kPageKey, L"ACTIONURLORV", L"registry.exe");
  ASSERT_TRUE(Resolve());
  EXPECT_STREQ(result_.hotspotId, L"default");
  EXPECT_STREQ(result_.actionText, L"last-loaded.exe");
  EXPECT_RECT(result_.feedbackRect, Rect(0, 0, 0, 0));
}

// Mail and a page default in the definition file; the stylus beside Mail.
void MissMailOfAPageWithADefault(TestDevice& device) {
  device.WriteFile(kCachePath, kTitaniumCache);
  device.WriteFile(kPanelFile, "[Page1]\r\nMail=mail.exe\r\ndefault=file-default.exe\r\n");
  gContext.stylus = POINT{300, 500};
}

// With nothing hit no definition file is loaded: without "ACTIONURLORV"
// there is nothing to do, though the page has a "default" key.
TEST_F(TapResolutionTest, NoHitWithoutTheRegistryDefaultDoesNothing) {
  MissMailOfAPageWithADefault(device_);
  SetValue(kPageKey, L"Mail", L"mail.png");
  EXPECT_FALSE(Resolve());
  EXPECT_EQ(Value(kPanelKey, L"OrvalinkPage"), L"Page1");  // written on every tap run
}

// With nothing hit "ACTIONURLORV" is used, not the page's "default" key.
TEST_F(TapResolutionTest, NoHitTakesTheRegistryDefaultNotTheFiles) {
  MissMailOfAPageWithADefault(device_);
  SetValue(kPageKey, L"Mail", L"mail.png");
  SetValue(kPageKey, L"ACTIONURLORV", L"registry.exe");
  ASSERT_TRUE(Resolve());
  EXPECT_STREQ(result_.hotspotId, L"default");
  EXPECT_STREQ(result_.actionText, L"registry.exe");
  EXPECT_RECT(result_.feedbackRect, Rect(0, 0, 0, 0));
}

TEST_F(TapResolutionTest, HotspotNamedDefaultGivesNoFeedback) {
  device_.WriteFile(kCachePath, "[TapNotes]\r\ndefault=0,0,100,100\r\n");
  device_.WriteFile(kPanelFile, "[Page1]\r\ndefault=page-default.exe\r\n");
  SetValue(kPageKey, L"default", L"shown.png");
  gContext.stylus = POINT{10, 340};  // y 10 after the titanium correction
  ASSERT_TRUE(Resolve());
  EXPECT_STREQ(result_.hotspotId, L"default");
  EXPECT_STREQ(result_.actionText, L"page-default.exe");
  EXPECT_RECT(result_.feedbackRect, Rect(0, 0, 0, 0));
}

TEST_F(TapResolutionTest, PageAndHotspotMatchTheDefinitionFileInAnyCase) {
  device_.WriteFile(kCachePath, kTitaniumCache);
  device_.WriteFile(kPanelFile, "[PAGE1]\r\nmail=any-case.exe\r\n");
  SetValue(kPageKey, L"Mail", L"mail.png");
  CopyText(gContext.pageName, kTextCapacity, L"page1");
  ASSERT_TRUE(Resolve());
  EXPECT_STREQ(result_.hotspotId, L"Mail");
  EXPECT_STREQ(result_.actionText, L"any-case.exe");
}

TEST_F(TapResolutionTest, NoCacheFileFallsBackToThePageDefault) {
  SetValue(kPageKey, L"ACTIONURLORV", L"#GOTO Right TapNotes");
  ASSERT_TRUE(Resolve());
  EXPECT_STREQ(result_.hotspotId, L"default");
  EXPECT_STREQ(result_.actionText, L"#GOTO Right TapNotes");
  EXPECT_EQ(gContext.stylus.y, 170);  // titanium with plugin height 140
}

// A tap at (65, 40) in cache coordinates on the hotspot "Keypad" (0,0,120,90)
// of a page defined by definition: cell G of a 3x4 grid.
void TapTheKeypad(TestDevice& device, const std::string& definition) {
  device.WriteFile(kCachePath, "[TapNotes]\r\nKeypad=0,0,120,90\r\n");
  device.WriteFile(kPanelFile, definition);
  ASSERT_TRUE(gContext.registry.WriteString(HKEY_LOCAL_MACHINE, kPageKey, L"Keypad", L"keypad.png"));
  gContext.stylus = POINT{65, 370};
}

// The 3x4 keypad through a tap: cell G, the target rectangle moved down like
// a hotspot rectangle.
TEST_F(TapResolutionTest, GridReferenceGivesTheCellsActionAndRectangle) {
  TapTheKeypad(device_, "[Page1]\r\nKeypad=[[Keypad]]\r\ndefault=page.exe\r\n"
                        "[Keypad]\r\ndim=3x4\r\nAE=open1\r\nFG=open2\r\nG=open3\r\n");
  ASSERT_TRUE(Resolve());
  EXPECT_STREQ(result_.hotspotId, L"Keypad");
  EXPECT_STREQ(result_.actionText, L"open2");
  EXPECT_RECT(result_.feedbackRect, Rect(30, 360, 90, 390));
}

// A grid reference whose section is missing, or where no entry lists the
// cell, falls back to the page default without feedback.
TEST_F(TapResolutionTest, GridWithoutEntryFallsBackToThePageDefault) {
  const char* const grids[] = {"", "[Keypad]\r\ndim=3x4\r\nA=top-left\r\n"};
  for (const char* grid : grids) {
    StartCase();
    TapTheKeypad(device_, std::string("[Page1]\r\nKeypad=[Keypad]\r\ndefault=page.exe\r\n") + grid);
    ASSERT_TRUE(Resolve());
    EXPECT_STREQ(result_.hotspotId, L"Keypad");
    EXPECT_STREQ(result_.actionText, L"page.exe");
    EXPECT_RECT(result_.feedbackRect, Rect(0, 0, 0, 0));
  }
}

TEST_F(TapResolutionTest, GridWithoutEntryOrPageDefaultDoesNothing) {
  TapTheKeypad(device_, "[Page1]\r\nKeypad=[Keypad]\r\n");
  EXPECT_FALSE(Resolve());
}

// "Keypad" without a bracket is an ordinary action text.
TEST_F(TapResolutionTest, ValueWithoutBracketIsNoGridReference) {
  TapTheKeypad(device_, "[Page1]\r\nKeypad=Keypad]\r\n[Keypad]\r\ndim=3x4\r\nG=open3\r\n");
  ASSERT_TRUE(Resolve());
  EXPECT_STREQ(result_.actionText, L"Keypad]");
  EXPECT_RECT(result_.feedbackRect, Rect(0, 330, 120, 420));
}

// The layout of the home screen, with the panel's expanded layer named by
// `panel`, so that the cache builder writes a cache for that panel.
std::string Layout(const std::string& panel) {
  return "<Layout><TitaniumListView ID=\"HomeNav\"><Layer ID=\"Focus\" Height=\"140\"/>"
         "</TitaniumListView><Layer ID=\"" + panel + "Expanded\"><Layer ID=\"Page\">"
         "<Image ID=\"Mail\" Left=\"10\" Top=\"150\" Width=\"100\" Height=\"60\"/>"
         "</Layer></Layer></Layout>\r\n";
}

class CurrentDriveC {
 public:
#if defined(_WIN32)
  // "\Windows\..." resolves against the current drive.
  CurrentDriveC() {
    GetCurrentDirectoryW(MAX_PATH, saved_);
    SetCurrentDirectoryW(L"C:\\");
  }
  ~CurrentDriveC() { SetCurrentDirectoryW(saved_); }

 private:
  wchar_t saved_[MAX_PATH] = {};
#endif
};

TEST_F(TapResolutionTest, ATapBuildsTheCacheFromTheLayoutFirst) {
  [[maybe_unused]] CurrentDriveC drive;
  device_.WriteFile(L"\\Windows\\Orvatest_480x800.cpr", Layout("TapNotes"));
  device_.WriteFile(kPanelFile, kMailDefinition);
  NameLayout(L"Orvatest");
  SetValue(kPageKey, L"Mail", L"mail.png");
  ASSERT_TRUE(Resolve());
  EXPECT_STREQ(gContext.layoutPath, L"\\Windows\\Orvatest_480x800.cpr");
  EXPECT_STREQ(result_.hotspotId, L"Mail");
  EXPECT_RECT(result_.feedbackRect, Rect(10, 480, 110, 540));
  EXPECT_EQ(device_.ReadFile(kCachePath),
            "[Titanium]\r\ntitanium=1\r\npluginheight=140\r\n\r\n[TapNotes]\r\nMail=10,150,100,60\r\n");
  device_.RemoveFile(kCachePath);
  device_.RemoveFile(L"\\Windows\\Orvatest_480x800.cpr");
}

struct NameCase {
  const wchar_t* panel;
  const wchar_t* cacheFile;  // where the cache builder would have written
};

// A panel name that is empty, holds a separator or a control character, or
// is "." or ".." names no registry key under the home screen's key or would
// make an unusable cache file name: the tap ends without reading or writing
// anything.
TEST_F(TapResolutionTest, PanelNamesThatAreNoKeyNameEndTheTapQuietly) {
  const NameCase cases[] = {
      {L"", L"\\Program Files\\Orvalink\\_480x800.dat"},
      {L"Tap\nEvil", L"\\Program Files\\Orvalink\\Tap\nEvil_480x800.dat"},
      {L"Tap\tEvil", L"\\Program Files\\Orvalink\\Tap\tEvil_480x800.dat"},
      {L"\x01TapEvil", L"\\Program Files\\Orvalink\\\x01TapEvil_480x800.dat"},
      {L"TapEvil\x7f", L"\\Program Files\\Orvalink\\TapEvil\x7f_480x800.dat"},
      {L"TapEvil\u0085", L"\\Program Files\\Orvalink\\TapEvil\u0085_480x800.dat"},
      {L"..\\TapEvil", L"\\Program Files\\TapEvil_480x800.dat"},
      {L"../TapEvil", L"\\Program Files\\TapEvil_480x800.dat"},
      {L"Sub\\TapEvil", L"\\Program Files\\Orvalink\\Sub\\TapEvil_480x800.dat"},
      {L".", L"\\Program Files\\Orvalink\\._480x800.dat"},
      {L"..", L"\\Program Files\\Orvalink\\.._480x800.dat"},
      {L"TapEvil", L"\\Program Files\\Orvalink\\TapEvil_480x800.dat"},  // the control: written
  };
  [[maybe_unused]] CurrentDriveC drive;
  for (const NameCase& c : cases) {
    StartCase();
    device_.WriteFile(L"\\Windows\\Orvatest_480x800.cpr", Layout("TapEvil"));
    NameLayout(L"Orvatest");
    SetValue(L"Software\\Microsoft\\CHome\\TapEvil\\Page1", L"ACTIONURLORV", L"registry.exe");
    CopyText(gContext.panelName, kTextCapacity, c.panel);
    const std::string traceBefore = device_.Trace();

    const bool control = std::wstring(c.panel) == L"TapEvil";
    const std::string name = SimpleName(c.panel);
    EXPECT_EQ(Resolve(), control) << name;
    EXPECT_EQ(device_.FileExists(c.cacheFile), control) << name;
    EXPECT_EQ(gContext.hotspotCache.Entries().empty(), !control) << name;
    if (!control) {
      EXPECT_EQ(device_.Trace(), traceBefore) << name << ": nothing written";
      EXPECT_EQ(gContext.layoutPath[0], L'\0') << name;
    }
    device_.RemoveFile(c.cacheFile);
    device_.RemoveFile(L"\\Windows\\Orvatest_480x800.cpr");
  }
}

// Every rectangle considered, in scan order, and why it was passed over.
TEST_F(TapResolutionTest, ExplainsEveryRectangleOfTheScan) {
  device_.WriteFile(kCachePath,
                    "[Titanium]\r\ntitanium=1\r\npluginheight=140\r\n\r\n[TapNotes]\r\nOutside=300,150,10,10\r\n"
                    "NoImage=10,150,100,60\r\nNullImage=10,150,100,60\r\nUndefined=10,150,100,60\r\n"
                    "Mail=10,150,100,60\r\n");
  device_.WriteFile(kPanelFile, "[Page1]\r\nOther=x.exe\r\n");
  device_.WriteFile(kProgramFile, "; the program folder's file\r\n[Page1]\r\nMail=\\Windows\\pmail.exe\r\n");
  SetValue(kPageKey, L"NullImage", L"icons\\null.png");
  SetValue(kPageKey, L"Undefined", L"u.png");
  SetValue(kPageKey, L"Mail", L"m.png");
  const std::wstring cache = L"\"" + CallPath(kCachePath) + L"\"";
  const std::wstring panelFile = L"\"" + CallPath(kPanelFile) + L"\"";
  const std::wstring programFile = L"\"" + CallPath(kProgramFile) + L"\"";
  const std::wstring pageKey = L"HKLM\\Software\\Microsoft\\CHome\\TapNotes\\Page1";

  ExplanationCapture capture;
  ASSERT_TRUE(Resolve());
  EXPECT_EXPLAINED(
      capture,
      L"tap: titanium (titanium = 1, line 2 of " + cache + L"; a missing value counts as 1): pluginheight 140 (line 3 "
          L"of " + cache + L"), stylus y 500 - (800/2 - 140/2) = 170; offset [Offsets] \"480x800\" = 0 (not set)",
      L"scan: \"Outside\" (cache line 6: 300,150,10,10, offset 0) covers (300,150)-(310,160): the stylus 50,170 is "
      L"outside",
      L"scan: \"NoImage\" (cache line 7: 10,150,100,60, offset 0) covers (10,150)-(110,210): the stylus 50,170 is "
      L"inside",
      L"scan: \"NoImage\" has no image value \"NoImage\" under " + pageKey + L" (or it is empty): passed over",
      L"scan: \"NullImage\" image value \"icons\\null.png\" under " + pageKey +
          L" holds \"null.png\" (letter case counts): passed over",
      L"scan: \"Undefined\" image value \"u.png\" under " + pageKey,
      L"scan: panel folder \"" + CallPath(L"\\Program Files\\TapNotes") + L"\", skin \"TapNotes\" (Path and Skin "
          L"under HKLM\\Software\\Microsoft\\CHome\\TapNotes; an empty one gives the default)",
      L"scan: \"Undefined\" is not in [Page1] of " + panelFile,
      L"scan: \"Undefined\" is not in [Page1] of " + programFile,
      L"scan: \"Mail\" is not in [Page1] of " + panelFile,
      L"scan: \"Mail\" is in [Page1] of " + programFile + L" (line 3): taken",
      L"action: \"Mail\" in [Page1], line 3 of " + programFile + L": \"\\Windows\\pmail.exe\"",
      L"tap: hotspot \"Mail\", action \"\\Windows\\pmail.exe\", feedback rectangle (10,480)-(110,540)");
}

// Asked for decisions only, the scan leaves out the lines of the rectangles
// that miss the stylus (columns or rows) and nothing else: the same hotspot,
// action and feedback, and every other line as the full explanation has it.
TEST_F(TapResolutionTest, DecisionsOnlyLeaveOutTheRectanglesThatMissTheStylus) {
  device_.WriteFile(kCachePath,
                    "[Titanium]\r\ntitanium=1\r\npluginheight=140\r\n\r\n[TapNotes]\r\nBeside=300,150,10,10\r\n"
                    "Below=10,300,100,60\r\nNoImage=10,150,100,60\r\nMail=10,150,100,60\r\nAfter=10,150,100,60\r\n");
  device_.WriteFile(kProgramFile, "[Page1]\r\nMail=\\Windows\\pmail.exe\r\n");
  SetValue(kPageKey, L"Mail", L"m.png");
  std::vector<std::wstring> every, decisions;
  TapResult everyResult, decisionsResult;
  {
    ExplanationCapture capture;
    ASSERT_TRUE(Resolve());
    every = capture.lines;
    everyResult = result_;
  }
  StartCase();
  {
    ExplanationCapture capture(ExplanationDetail::kDecisions);
    ASSERT_TRUE(Resolve());
    decisions = capture.lines;
    decisionsResult = result_;
  }
  std::vector<std::wstring> told;
  for (const std::wstring& line : every) {
    if (line.find(L"is outside") == std::wstring::npos) told.push_back(line);
  }
  EXPECT_EQ(every.size(), told.size() + 2);  // Beside and Below
  EXPECT_EQ(decisions, told);
  EXPECT_STREQ(decisionsResult.hotspotId, L"Mail");
  EXPECT_STREQ(decisionsResult.hotspotId, everyResult.hotspotId);
  EXPECT_STREQ(decisionsResult.actionText, everyResult.actionText);
  EXPECT_RECT(decisionsResult.feedbackRect, everyResult.feedbackRect);
}

// Where the action came from when no hotspot gave one.
TEST_F(TapResolutionTest, ExplainsWhereTheActionCameFrom) {
  struct Case {
    const char* name;
    const char* cache;
    const wchar_t* registryDefault;  // "ACTIONURLORV"; null: none
    std::wstring line;
  };
  const std::wstring pageKey = L"HKLM\\Software\\Microsoft\\CHome\\TapNotes\\Page1";
  const std::wstring programFile = L"\"" + CallPath(kProgramFile) + L"\"";
  const char* missed = "[TapNotes]\r\nMail=300,150,10,10\r\n";
  const char* rejected = "[TapNotes]\r\nGone=10,150,100,60\r\n";
  const Case cases[] = {
      {"nothing hit: the registry default", missed, L"reg.exe",
       L"action: the page default \"reg.exe\" (no definition file loaded, as no hotspot got that far; "
       L"\"ACTIONURLORV\" under " + pageKey + L")"},
      {"a rejected candidate: the last file's default", rejected, L"reg.exe",
       L"action: the page default \"file.exe\" (\"default\" in [Page1], line 2 of " + programFile + L")"},
      {"nothing at all", missed, nullptr,
       L"action: none (no definition file loaded, as no hotspot got that far; and no \"ACTIONURLORV\" under " +
           pageKey + L"): nothing to do"},
  };
  for (const Case& c : cases) {
    device_.WriteFile(kCachePath, c.cache);
    device_.WriteFile(kProgramFile, "[Page1]\r\ndefault=file.exe\r\n");
    SetValue(kPageKey, L"Gone", L"g.png");
    SetValue(kPageKey, L"ACTIONURLORV", c.registryDefault != nullptr ? c.registryDefault : L"");
    gContext.stylus = POINT{50, 500};
    gContext.panelDefinitions = IniFile();  // as at the start of a run
    ExplanationCapture capture;
    Resolve();
    EXPECT_EQ(capture.Missing({L"scan: no hotspot taken: hotspot id \"default\"", c.line}), "") << c.name;
  }
}

TEST_F(TapResolutionTest, ExplainsThePanelOffsetOutsideTitaniumMode) {
  device_.WriteFile(kCachePath, "[Titanium]\r\ntitanium=0\r\n\r\n[TapNotes]\r\n");
  Settings(L"[Offsets]\r\n480x800=5\r\nTapNotes_480x800=20\r\n");
  ExplanationCapture capture;
  Resolve();
  EXPECT_EXPLAINED(capture,
                   L"tap: not titanium (titanium=0, line 2 of \"" + CallPath(kCachePath) +
                       L"\"): the stylus stays at y 500; offset [Offsets] \"TapNotes_480x800\" = 20 (line 3)",
                   L"scan: the cache has no hotspots in [TapNotes]");
}

}  // namespace
