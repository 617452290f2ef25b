// Press feedback on the simulated device, checked through its trace.
#include "homescreen/press_feedback.h"

#include "platform/common/wide_text.h"
#include "settings/registry_helper.h"
#include "tests/support/test_device.h"
#include "tests/unit/effect_lines.h"
#include "tests/unit/explanation_capture.h"
#include "tests/unit/sample_pictures.h"

#include <gtest/gtest.h>

#if !defined(_WIN32)
#include "platform/sim/sim_gdi_objects.h"

#include <memory>
#include <string>
#include <vector>

namespace {

const wchar_t kSettings[] = L"\\Program Files\\Orvalink\\Orvalink.ini";
// Matches the panel "Weather" and page "Page1" that the fixture's ShowPressFeedback passes; a
// change to one needs the other changed too.
const wchar_t kPageKey[] = L"Software\\Microsoft\\CHome\\Weather\\Page1";

// "host" is a top-level window whose client area starts at (0, 100).
class PressFeedbackTest : public ::testing::Test {
 protected:
  void SetUp() override { StartCase(); }
  // A fresh device for each case of a table.
  void StartCase() {
    // Files, window settings and trace belong to the device, so replacing it gives the next case
    // an empty trace. It also means that anything a test wrote before has to be written again.
    device_ = std::make_unique<TestDevice>();
    device_->SetSetting("Windows", "host", "Confetti, -, 0, 100, 480, 700");
    // The handle is looked up again for each new device.
    window_ = FindWindowW(L"Confetti", nullptr);
    ASSERT_NE(window_, nullptr);
    // The sample is 3 by 2 pixels, which the blend lines report as "3x2".
    device_->WriteFile(L"\\Windows\\press.png", SamplePng3x2());
  }
  void TearDown() override { device_.reset(); }

  // Fills in the inputs that stay the same in these tests. Only the Windows folder is given a
  // path; the other folders are blank.
  void ShowPressFeedback(HWND window, RECT* rect, const wchar_t* text, bool show) {
    const PressFeedbackInputs inputs{kSettings, L"Weather", L"Page1", &registry_,
                                     PathMacroFolders{L" ", L"\\Windows", L" ", L" ", L" "}};
    ::ShowPressFeedback(inputs, window, rect, text, show);
  }

  // Shows the feedback for the screen rectangle 10,150,110,250 and returns
  // the drawing effects; every context and picture must be released.
  std::vector<std::string> Show(const wchar_t* text) {
    RECT rect = {10, 150, 110, 250};
    ShowPressFeedback(window_, &rect, text, true);
    // The caller's rectangle is changed in place from screen to client coordinates. The client
    // area starts at (0, 100), so top 150 becomes 50 and bottom 250 becomes 150. This holds even
    // when nothing is drawn.
    EXPECT_EQ(rect.left, 10);
    EXPECT_EQ(rect.top, 50);
    EXPECT_EQ(rect.right, 110);
    EXPECT_EQ(rect.bottom, 150);
    EXPECT_EQ(SimLiveGdiObjects(), 0);
    // Filters the whole trace since the device was created, so a second Show in one test returns
    // the lines of the first as well.
    return EffectLines(device_->Trace(), {"draw-edge", "alpha-blend", "load-image", "invalidate"});
  }

  void Settings(const std::string& text) { device_->WriteFile(kSettings, text); }

  std::unique_ptr<TestDevice> device_;
  RegistryHelper registry_;
  HWND window_ = nullptr;
};

// The four numbers are left, top, right and bottom in client coordinates.
const char kEdge[] = "draw-edge host 10,50,110,150 edge=0x4 flags=0xf";

// Here the rectangle is written as left, top, width and height, so 10,50,110,150 becomes
// 10,50,100,100. The picture path must be passed with its backslashes already doubled, as the
// trace prints them.
std::string Blend(const std::string& picture, int alpha) {
  return "alpha-blend host 10,50,100,100 from \"" + picture + "\" 3x2 alpha=" + std::to_string(alpha) +
         " op=0 flags=0 format=0";
}

TEST_F(PressFeedbackTest, ButtonEdgeIsTheDefault) {
  // The edge comes up with an empty file, without a [Click] section and without a Type line, even
  // if a picture is named. The last text shows that section and key names may be in any letter
  // case.
  for (const char* settings : {"", "[Offsets]\r\n480x800=0\r\n", "[Click]\r\nPicture=x.png\r\n",
                               "[click]\r\nTYPE=BUTTON\r\n"}) {
    StartCase();
    Settings(settings);
    EXPECT_EQ(Show(nullptr), std::vector<std::string>{kEdge}) << settings;
  }
}

TEST_F(PressFeedbackTest, ButtonEdgeWithoutASettingsFile) {
  device_->RemoveFile(kSettings);
  EXPECT_EQ(Show(nullptr), std::vector<std::string>{kEdge});
}

TEST_F(PressFeedbackTest, NoneDrawsNothing) {
  Settings("[Click]\r\nType=NONE\r\n");
  EXPECT_EQ(Show(L"h1"), std::vector<std::string>{});
}

// The settings file is read afresh on every show.
TEST_F(PressFeedbackTest, ReadsTheSettingsFileAfresh) {
  Settings("[Click]\r\nType=BUTTON\r\n");
  EXPECT_EQ(Show(nullptr), std::vector<std::string>{kEdge});
  // The trace still holds the edge of the first show. A remembered BUTTON would add a second one,
  // so a single line shows that NONE was read.
  Settings("[Click]\r\nType=NONE\r\n");
  EXPECT_EQ(Show(nullptr), std::vector<std::string>{kEdge});  // nothing new
}

TEST_F(PressFeedbackTest, BlendsThePictureStretchedToTheRectangle) {
  struct Case {
    const char* alphaLine;
    int alpha;
  };
  // Alpha is a percentage, held to 0 to 100 and scaled to 0 to 255 with the fraction dropped: 50
  // gives 127.5 and so 127, 1 gives 2.55 and so 2, 250 counts as 100. A missing line means 0, and
  // the picture is still loaded and blended.
  const Case cases[] = {{"Alpha=100\r\n", 255}, {"Alpha=50\r\n", 127}, {"", 0},
                        {"Alpha=-20\r\n", 0},   {"Alpha=250\r\n", 255}, {"Alpha=1\r\n", 2}};
  for (const Case& c : cases) {
    StartCase();
    Settings(std::string("[Click]\r\nType=PICTURE\r\nPicture=%WINDOWS%\\press.png\r\n") + c.alphaLine);
    const std::vector<std::string> expected = {"load-image \"\\\\Windows\\\\press.png\" ok",
                                               Blend("\\\\Windows\\\\press.png", c.alpha)};
    EXPECT_EQ(Show(nullptr), expected) << "case " << &c - cases;
  }
}

// Unlike the key names, the value of Type is compared with letter case: "Button" is not "BUTTON"
// and therefore selects picture mode.
TEST_F(PressFeedbackTest, OtherCapitalisationOfButtonMeansPicture) {
  Settings("[Click]\r\nType=Button\r\nPicture=\\Windows\\press.png\r\nAlpha=100\r\n");
  const std::vector<std::string> expected = {"load-image \"\\\\Windows\\\\press.png\" ok",
                                             Blend("\\\\Windows\\\\press.png", 255)};
  EXPECT_EQ(Show(nullptr), expected);
}

// Both the value "h1" and the key's default are set, to different pictures, so the expected path
// shows that the hotspot's own value is used. It also shows that macros are expanded in a path
// that comes from the registry.
TEST_F(PressFeedbackTest, EmptyPictureFallsBackToTheHotspotsValueUnderThePageKey) {
  Settings("[Click]\r\nType=PICTURE\r\nAlpha=100\r\n");
  device_->WriteFile(L"\\Windows\\h1.png", SamplePng3x2());
  registry_.WriteString(HKEY_LOCAL_MACHINE, kPageKey, L"h1", L"%WINDOWS%\\h1.png");
  // A null value name addresses the default value of the key.
  registry_.WriteString(HKEY_LOCAL_MACHINE, kPageKey, nullptr, L"\\Windows\\press.png");

  const std::vector<std::string> expected = {"load-image \"\\\\Windows\\\\h1.png\" ok",
                                             Blend("\\\\Windows\\\\h1.png", 255)};
  EXPECT_EQ(Show(L"h1"), expected);
}

TEST_F(PressFeedbackTest, EmptyPictureWithoutATextFallsBackToThePageKeysDefault) {
  Settings("[Click]\r\nType=PICTURE\r\nAlpha=100\r\n");
  registry_.WriteString(HKEY_LOCAL_MACHINE, kPageKey, nullptr, L"\\Windows\\press.png");
  const std::vector<std::string> expected = {"load-image \"\\\\Windows\\\\press.png\" ok",
                                             Blend("\\\\Windows\\\\press.png", 255)};
  EXPECT_EQ(Show(nullptr), expected);
}

// The page key of long panel and page names is the one tap resolution reads:
// the picture of a hotspot it hit is found under the same key.
TEST_F(PressFeedbackTest, LongPanelAndPageNamesFindThePicture) {
  Settings("[Click]\r\nType=PICTURE\r\nAlpha=100\r\n");
  // Together with the 110-character page name this makes a key path of 25 + 150 + 1 + 110 = 286
  // characters. If either name or the joined path were cut, the value would be looked for under
  // another key and the picture not found.
  const std::wstring panel(150, L'N');
  const std::wstring page = L"Page" + std::wstring(106, L'x');
  const std::wstring pageKey = L"Software\\Microsoft\\CHome\\" + panel + L"\\" + page;
  registry_.WriteString(HKEY_LOCAL_MACHINE, pageKey.c_str(), L"h1", L"\\Windows\\press.png");
  // Built by hand, because the fixture's own wrapper has the short panel and page names fixed in
  // it.
  const PressFeedbackInputs inputs{kSettings, panel.c_str(), page.c_str(), &registry_,
                                   PathMacroFolders{L" ", L"\\Windows", L" ", L" ", L" "}};
  RECT rect = {10, 150, 110, 250};
  ::ShowPressFeedback(inputs, window_, &rect, L"h1", true);
  const std::vector<std::string> expected = {"load-image \"\\\\Windows\\\\press.png\" ok",
                                             Blend("\\\\Windows\\\\press.png", 255)};
  EXPECT_EQ(EffectLines(device_->Trace(), {"alpha-blend", "load-image"}), expected);
}

TEST_F(PressFeedbackTest, PictureThatCannotBeLoadedDrawsNothing) {
  device_->WriteFile(L"\\Windows\\text.png", "not a picture");
  struct Case {
    const char* settings;
    const char* loadLine;
  };
  // The picture path is empty, names no file, or names a file that is not a picture. In each case
  // the failed load must be the only effect: no blend follows, and the raised edge does not step
  // in.
  const Case cases[] = {
      {"[Click]\r\nType=PICTURE\r\nAlpha=100\r\n", "load-image \"\" failed"},  // no registry value either
      {"[Click]\r\nType=PICTURE\r\nPicture=\\Windows\\none.png\r\n", "load-image \"\\\\Windows\\\\none.png\" failed"},
      {"[Click]\r\nType=PICTURE\r\nPicture=\\Windows\\text.png\r\n", "load-image \"\\\\Windows\\\\text.png\" failed"},
  };
  for (const Case& c : cases) {
    StartCase();
    // StartCase has just replaced the device, so the file is needed again on the new one.
    device_->WriteFile(L"\\Windows\\text.png", "not a picture");
    Settings(c.settings);
    EXPECT_EQ(Show(L"h1"), std::vector<std::string>{c.loadLine}) << "case " << &c - cases;
  }
}

// The feedback says which mode its settings chose and which picture it drew.
TEST_F(PressFeedbackTest, ExplainsTheModeAndThePicture) {
  const std::wstring settings = L"\"\\Program Files\\Orvalink\\Orvalink.ini\"";
  const std::wstring page = L"HKLM\\Software\\Microsoft\\CHome\\Weather\\Page1";
  struct Case {
    const char* settings;
    const wchar_t* text;
    std::vector<std::wstring> lines;
  };
  const Case cases[] = {
      {"[Offsets]\r\n480x800=0\r\n", nullptr,
       {L"feedback: [Click] \"Type\" \"BUTTON\" (not in " + settings + L"): a raised edge",
        L"feedback: raised edge along (10,50)-(110,150) (client)"}},
      {"[Click]\r\nType=NONE\r\n", nullptr,
       {L"feedback: [Click] \"Type\" \"NONE\" (line 2 of " + settings + L"): nothing drawn"}},
      {"[Click]\r\nType=Button\r\nPicture=%WINDOWS%\\press.png\r\nAlpha=50\r\n", nullptr,
       {L"feedback: [Click] \"Type\" \"Button\" (line 2 of " + settings +
            L"): picture mode (only \"NONE\" and \"BUTTON\", in capitals, are not)",
        L"feedback: [Click] \"Picture\" (line 3 of " + settings + L"): \"%WINDOWS%\\press.png\"",
        L"feedback: [Click] \"Alpha\" 50 (line 4 of " + settings + L")",
        L"feedback: picture \"\\Windows\\press.png\" blended in, constant alpha 127, over (10,50)-(110,150) "
        L"(client)"}},
      {"[Click]\r\nType=PICTURE\r\n", L"h1",
       {L"feedback: [Click] \"Picture\" is empty or not set: the picture is the value \"h1\" under " + page +
            L": \"\\Windows\\gone.png\"",
        L"feedback: [Click] \"Alpha\" 0 (not in " + settings + L")",
        L"feedback: picture \"\\Windows\\gone.png\" cannot be loaded: nothing drawn, constant alpha 0, over "
        L"(10,50)-(110,150) (client)"}},
      {"[Click]\r\nType=PICTURE\r\n", nullptr,
       {L"feedback: [Click] \"Picture\" is empty or not set: the picture is the default value under " + page +
        L": \"\\Windows\\press.png\""}},
  };
  for (const Case& c : cases) {
    StartCase();
    Settings(c.settings);
    // "h1" leads to a file that does not exist and the default value to one that does, so the
    // explained path tells which of the two was chosen.
    registry_.WriteString(HKEY_LOCAL_MACHINE, kPageKey, L"h1", L"\\Windows\\gone.png");
    registry_.WriteString(HKEY_LOCAL_MACHINE, kPageKey, nullptr, L"\\Windows\\press.png");
    // Starts after the case is set up, so that it holds only what the show itself explains.
    ExplanationCapture capture;
    Show(c.text);
    EXPECT_EQ(capture.Missing(c.lines), "") << "case " << &c - cases;
  }
}

TEST_F(PressFeedbackTest, ExplainsTheRemovalFromAHiddenWindow) {
  // Describes the same window again with a closing 0, which makes it hidden. The handle from
  // StartCase is still used.
  device_->SetSetting("Windows", "host", "Confetti, -, 0, 100, 480, 700, 0");
  ExplanationCapture capture;
  ShowPressFeedback(window_, nullptr, nullptr, false);
  // The whole capture is compared, so nothing else may be explained on removal.
  EXPECT_EQ(capture.lines, std::vector<std::wstring>{L"feedback: removed: the window is hidden: nothing to do"});
}

// Removal needs neither rectangle nor text: the whole window is marked for repainting, and its own
// painting covers the feedback.
TEST_F(PressFeedbackTest, RemovalInvalidatesAVisibleWindowWithoutErasing) {
  ShowPressFeedback(window_, nullptr, nullptr, false);
  EXPECT_EQ(EffectLines(device_->Trace(), {"invalidate"}), std::vector<std::string>{"invalidate host all erase=0"});
}

TEST_F(PressFeedbackTest, RemovalLeavesAHiddenWindowAlone) {
  device_->SetSetting("Windows", "host", "Confetti, -, 0, 100, 480, 700, 0");
  ShowPressFeedback(window_, nullptr, nullptr, false);
  EXPECT_EQ(EffectLines(device_->Trace(), {"invalidate"}), std::vector<std::string>{});
}

}  // namespace

#endif

#if defined(_WIN32)
// On Windows (under Wine) the feedback is checked on the real screen: the
// test owns a window, lets ShowPressFeedback draw into it, reads the pixels
// back, and sees the repaint wipe the drawing away. The window belongs to
// this process because Wine draws into another process's window through a
// surface of its own that never reaches the screen.
#include <cstdlib>
#include <string>

#include "tests/wine/background_window.h"

namespace {

// Goes round five times with a 20 ms pause, about 100 ms in all, so that messages arriving shortly
// after the queue was first emptied are dispatched too. Without dispatching, the window would not
// paint itself.
void PumpMessages() {
  MSG message;
  for (int round = 0; round < 5; ++round) {
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    Sleep(20);
  }
}

// Draws on the real screen and compares pixels. The order within a test is Show, read pixels, then
// Remove and read again.
class PressFeedbackScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    origin_ = WindowOrigin();
    window_ = CreateBackgroundWindow(L"OrvaFeedbackTest", origin_.x, origin_.y, 240, 200);
    ASSERT_NE(window_, nullptr) << "no window: is DISPLAY set for Wine?";
    PumpMessages();
    // A folder per test: tests may run at the same time.
    const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    folder_ = L"\\orva-feedback-" + std::wstring(name.begin(), name.end());
    // The device takes the folder without a drive, while the settings path and the Windows folder
    // given to ShowPressFeedback carry "C:". Both forms have to lead to the same files.
    settingsPath_ = L"C:" + folder_ + L"\\Orvalink.ini";
    windowsFolder_ = L"C:" + folder_;
    // The red part is the last of the three colour arguments, as the expected colour in
    // HalfAlphaBlendsThePictureIn shows.
    device_.WriteFile(folder_ + L"\\red.bmp", SampleBmpOfColour(4, 4, 0, 0, 255));
    // Red above, green below: a picture drawn upside down shows.
    device_.WriteFile(folder_ + L"\\halves.bmp", SampleBmpOfTwoHalves(4, 4, 2, 0xFF0000, 0x00FF00));
  }
  void TearDown() override {
    // GoogleTest runs TearDown even after a fatal failure in SetUp, so the window may never have
    // been created.
    if (window_ != nullptr) DestroyWindow(window_);
  }

  void ShowPressFeedback(HWND window, RECT* rect, const wchar_t* text, bool show) {
    // Panel and page are empty because these tests name their picture in the settings and do not
    // need the registry. %WINDOWS% stands for the test's own folder.
    const PressFeedbackInputs inputs{settingsPath_.c_str(), L"", L"", &registry_,
                                     PathMacroFolders{L" ", windowsFolder_.c_str(), L" ", L" ", L" "}};
    ::ShowPressFeedback(inputs, window, rect, text, show);
  }

  // Each test has a place of its own on the screen, so that tests running at
  // the same time do not cover each other's windows.
  static POINT WindowOrigin() {
    const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    const char* const order[] = {"RaisedEdgeAlongTheRectangleUntilTheRepaint",
                                 "OpaquePictureCoversTheRectangleStretched", "HalfAlphaBlendsThePictureIn"};
    // Tests not named in the list share slot 3, so a further test needs an entry of its own.
    LONG slot = 3;
    for (LONG i = 0; i < 3; ++i) {
      if (name == order[i]) slot = i;
    }
    // Slots fill two columns: 0 is at (0, 100), 1 at (240, 100), 2 at (0, 400) and 3 at (240,
    // 400). The windows are 240 by 200, so neighbours touch but do not overlap; a larger window
    // would need wider steps.
    return POINT{(slot % 2) * 240, 100 + (slot / 2) * 300};
  }

  // Shows the feedback over the client rectangle 20,20,120,80.
  void Show(const std::string& settings) {
    device_.RemoveFile(folder_ + L"\\Orvalink.ini");
    device_.WriteFile(folder_ + L"\\Orvalink.ini", settings);
    // The function expects screen coordinates, so the window's origin is added to the client
    // rectangle.
    RECT rect = {origin_.x + 20, origin_.y + 20, origin_.x + 120, origin_.y + 80};
    ShowPressFeedback(window_, &rect, nullptr, true);
    // GDI may hold drawing calls back in a batch; this carries them out before the pixels are
    // read.
    GdiFlush();
  }

  void Remove() {
    ShowPressFeedback(window_, nullptr, nullptr, false);
    // The removal only marks the window for repainting. The background returns when the paint
    // message is dispatched here.
    PumpMessages();
  }

  COLORREF Pixel(int x, int y) {
    HDC dc = GetDC(window_);
    COLORREF colour = GetPixel(dc, x, y);
    ReleaseDC(window_, dc);
    return colour;
  }

  // Allows each colour channel to be off by 3, since blending may round differently.
  static bool Near(COLORREF a, COLORREF b) {
    return abs(GetRValue(a) - GetRValue(b)) <= 3 && abs(GetGValue(a) - GetGValue(b)) <= 3 &&
           abs(GetBValue(a) - GetBValue(b)) <= 3;
  }

  TestDevice device_;
  RegistryHelper registry_;
  HWND window_ = nullptr;
  POINT origin_ = {0, 0};
  std::wstring folder_;
  // Kept as members because PressFeedbackInputs is given pointers into these strings, which must
  // stay alive during the call.
  std::wstring settingsPath_;
  std::wstring windowsFolder_;
};

TEST_F(PressFeedbackScreenTest, RaisedEdgeAlongTheRectangleUntilTheRepaint) {
  Show("[Click]\r\nType=BUTTON\r\n");
  // Right and bottom of a RECT lie just outside it, so the edges of 20,20,120,80 are drawn in
  // columns 20 and 119 and rows 20 and 79.
  EXPECT_EQ(Pixel(20, 50), GetSysColor(COLOR_3DHILIGHT));   // left edge
  EXPECT_EQ(Pixel(70, 20), GetSysColor(COLOR_3DHILIGHT));   // top edge
  EXPECT_EQ(Pixel(119, 50), GetSysColor(COLOR_3DSHADOW));   // right edge
  EXPECT_EQ(Pixel(70, 79), GetSysColor(COLOR_3DSHADOW));    // bottom edge
  EXPECT_EQ(Pixel(70, 50), kBackground);                    // inside untouched
  EXPECT_EQ(Pixel(19, 50), kBackground);                    // outside untouched
  Remove();
  EXPECT_EQ(Pixel(20, 50), kBackground);
  EXPECT_EQ(Pixel(119, 50), kBackground);
}

TEST_F(PressFeedbackScreenTest, OpaquePictureCoversTheRectangleStretched) {
  // The 4 by 4 picture is stretched to 100 by 60, so the colours meet at row 50: red fills rows 20
  // to 49 and green rows 50 to 79. The samples at rows 45 and 55 keep clear of that border.
  Show("[Click]\r\nType=PICTURE\r\nPicture=%WINDOWS%\\halves.bmp\r\nAlpha=100\r\n");
  for (POINT p : {POINT{20, 20}, POINT{119, 20}, POINT{70, 45}}) {
    EXPECT_EQ(Pixel(p.x, p.y), RGB(255, 0, 0)) << p.x << "," << p.y << ": the picture's top half";
  }
  for (POINT p : {POINT{20, 79}, POINT{119, 79}, POINT{70, 55}}) {
    EXPECT_EQ(Pixel(p.x, p.y), RGB(0, 255, 0)) << p.x << "," << p.y << ": the picture's bottom half";
  }
  // Column 120 and row 80 are the first ones outside the rectangle.
  EXPECT_EQ(Pixel(120, 50), kBackground);
  EXPECT_EQ(Pixel(70, 80), kBackground);
  Remove();
  EXPECT_EQ(Pixel(70, 50), kBackground);
}

TEST_F(PressFeedbackScreenTest, HalfAlphaBlendsThePictureIn) {
  Show("[Click]\r\nType=PICTURE\r\nPicture=%WINDOWS%\\red.bmp\r\nAlpha=50\r\n");
  // Constant alpha 127: 127/255 of red over 128/255 of the background.
  EXPECT_TRUE(Near(Pixel(70, 50), RGB(127, 0, 100))) << std::hex << Pixel(70, 50);
}

TEST_F(PressFeedbackScreenTest, NoneAndMissingPictureLeaveTheWindowAlone) {
  for (const char* settings : {"[Click]\r\nType=NONE\r\n",
                               "[Click]\r\nType=PICTURE\r\nPicture=%WINDOWS%\\none.png\r\nAlpha=100\r\n"}) {
    Show(settings);
    // Column 20 is where a raised edge would show and (70, 50) where a picture would. As neither
    // setting draws anything, no removal is needed between the two rounds.
    EXPECT_EQ(Pixel(20, 50), kBackground) << settings;
    EXPECT_EQ(Pixel(70, 50), kBackground) << settings;
  }
}

}  // namespace

#endif
