/*
 * Checks how the text of a tapped action is taken apart and carried out, first with the two
 * parsing functions alone, then through ExecuteAction on the simulated device. The parsing tests
 * run tables of texts and compare both output buffers. For the rest, a fixture opens a fresh
 * device, finds its window and fills gContext, which supplies the folder, panel and page that an
 * action text refers to or leaves out. ExecuteAction then runs, and the result is read from the
 * device's trace, the captured explanations or the switch fields of gContext. Tests that need a
 * clean trace or context for each row call SetUp again inside their loop.
 */
#include "tapdispatch/action_execution.h"

#include "platform/common/wide_text.h"
#include "tapdispatch/invocation_context.h"
#include "tapdispatch/launch_text.h"
#include "tests/support/test_device.h"
#include "tests/unit/effect_lines.h"
#include "tests/unit/explanation_capture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// A "|" anywhere in the text is the separator, and only without one is it ";". So "a.exe;x|y"
// gives "a.exe;x" and "y", while "a.exe|x;y" keeps "x;y" whole. Separators before a part are
// passed over, and the parameters end at the next separator or line break: "||a|b|c" gives "a" and
// "b". A line break does not end the target.
TEST(SplitLaunchTextTest, SplitsLikeATokenizer) {
  struct Case {
    const wchar_t* text;
    const wchar_t* target;
    const wchar_t* parameters;
  };
  const Case cases[] = {
      {L"\\Windows\\calc.exe", L"\\Windows\\calc.exe", L""},
      {L"\\Windows\\pword.exe|\\My Documents\\a.txt", L"\\Windows\\pword.exe", L"\\My Documents\\a.txt"},
      {L"tmail.exe;-service SMS", L"tmail.exe", L"-service SMS"},
      {L"a.exe|x;y", L"a.exe", L"x;y"},
      {L"a.exe;x|y", L"a.exe;x", L"y"},
      {L"a.exe|", L"a.exe", L""},
      {L";;x", L"x", L""},
      {L"a||b", L"a", L"b"},
      {L"||a|b|c", L"a", L"b"},
      {L"a|b\r\nc", L"a", L"b"},
      {L"a;b\nc;d", L"a", L"b"},
      {L"a|\r\nb", L"a", L"b"},  // leading parameter ends are passed over too
      {L"a\r\n|b", L"a\r\n", L"b"},
      {L"|", L"", L""},
      {L";;;", L"", L""},
      {L"", L"", L""},
      {L"x.exe param with spaces", L"x.exe param with spaces", L""},
  };
  for (const Case& c : cases) {
    wchar_t target[kTextCapacity];
    wchar_t parameters[kTextCapacity];
    SplitLaunchText(c.text, target, parameters, kTextCapacity);
    // c refers to the array element itself, not to a copy, so the pointer difference is the index
    // of the failing row.
    EXPECT_EQ(std::wstring(target), c.target) << "case " << &c - cases;
    EXPECT_EQ(std::wstring(parameters), c.parameters) << "case " << &c - cases;
  }
}

TEST(SplitLaunchTextTest, CutsPartsToTheirBuffers) {
  // Both parts have to be longer than kTextCapacity - 1 for the cut to show. The last place in
  // each buffer holds the ending zero, and the cut-off rest of the target must not turn up in the
  // parameters.
  const std::wstring text = std::wstring(300, L'a') + L"|" + std::wstring(300, L'b');
  wchar_t target[kTextCapacity];
  wchar_t parameters[kTextCapacity];
  SplitLaunchText(text.c_str(), target, parameters, kTextCapacity);
  EXPECT_EQ(std::wstring(target), std::wstring(kTextCapacity - 1, L'a'));
  EXPECT_EQ(std::wstring(parameters), std::wstring(kTextCapacity - 1, L'b'));
}

// The second word is the target, the third the panel, and later words are ignored. With a tab
// instead of a space, "#GOTO\tPage2" is one single word, so both defaults apply.
TEST(ReadGotoWordsTest, TakesTargetAndPanelOrTheDefaults) {
  struct Case {
    const wchar_t* text;
    const wchar_t* target;
    const wchar_t* panel;
  };
  const Case cases[] = {
      {L"#GOTO", L"Page1", L"Notes"},
      {L"#GOTO Page3", L"Page3", L"Notes"},
      {L"#GOTO Right2 Weather", L"Right2", L"Weather"},
      {L"  #GOTO   Left  Weather  extra", L"Left", L"Weather"},
      {L"x#GOTO Page2", L"Page2", L"Notes"},  // the first word is passed over whatever it is
      {L"#GOTO\tPage2", L"Page1", L"Notes"},   // only spaces separate words
  };
  for (const Case& c : cases) {
    wchar_t target[kTextCapacity];
    wchar_t panel[kTextCapacity];
    ReadGotoWords(c.text, L"Page1", L"Notes", target, panel, kTextCapacity);
    EXPECT_EQ(std::wstring(target), c.target) << "case " << &c - cases;
    EXPECT_EQ(std::wstring(panel), c.panel) << "case " << &c - cases;
  }
}

#if !defined(_WIN32)

// ExecuteAction on the simulated device, checked through its trace: the
// window "host" is a top-level home-screen window whose client area starts at
// (0, 100) on the screen.
class ExecuteActionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetInvocationContext();
    // When a test calls SetUp again, the new device opens before the old one is destroyed; the old
    // one's destructor sees that another folder is open and does not close it.
    device_ = std::make_unique<TestDevice>();
    // Needs device_, since the window comes from a setting of that device.
    SetHostWindow(true);
    CopyText(gContext.mainSettingsPath, kFolderCapacity, L"\\Program Files\\Orvalink\\Orvalink.ini");
    CopyText(gContext.windowsFolder, kFolderCapacity, L"\\Windows");
    CopyText(gContext.panelName, kTextCapacity, L"Weather");
    CopyText(gContext.pageName, kTextCapacity, L"Page1");
  }
  void TearDown() override {
    device_.reset();
    ResetInvocationContext();
  }

  // SetSetting opens the device again after writing, so the window is looked up anew each time.
  // The last number of the setting says whether it is visible.
  void SetHostWindow(bool visible) {
    device_->SetSetting("Windows", "host", std::string("Confetti, -, 0, 100, 480, 700, ") + (visible ? "1" : "0"));
    window_ = FindWindowW(L"Confetti", nullptr);
    ASSERT_NE(window_, nullptr);
  }

  std::vector<std::string> Effects() const {
    // "alpha-blend" is listed although no expected list contains it, so an unwanted blend makes an
    // exact comparison fail.
    return EffectLines(device_->Trace(), {"draw-edge", "alpha-blend", "cursor", "shell-execute", "invalidate"});
  }

  // Callers double each backslash, as the trace writes it: \Windows is expected as \\Windows.
  static std::string ShellLine(const std::string& file, const std::string& parameters) {
    return "shell-execute \"open\" \"" + file + "\" \"" + parameters + "\" show=0 mask=0x0 size=native";
  }

  std::unique_ptr<TestDevice> device_;
  HWND window_ = nullptr;
  const RECT tapped_ = {10, 150, 110, 250};  // client 10,50,110,150
};

// The device has no Orvalink.ini here, so this is the feedback without any settings: an edge
// around the tapped rectangle. The rectangle is in screen coordinates, and the window's top, 100,
// is taken off: 150 to 250 becomes 50 to 150.
TEST_F(ExecuteActionTest, LaunchOfAHotspotIsFramedByFeedback) {
  ExecuteAction(window_, L"h1", tapped_, L"%WINDOWS%\\pword.exe|\\My Documents\\a.txt");
  const std::vector<std::string> expected = {
      "draw-edge host 10,50,110,150 edge=0x4 flags=0xf",
      "cursor wait",
      ShellLine("\\\\Windows\\\\pword.exe", "\\\\My Documents\\\\a.txt"),
      "cursor none",
      "invalidate host all erase=0",
  };
  EXPECT_EQ(Effects(), expected);
}

TEST_F(ExecuteActionTest, LaunchWithoutHotspotOrRectangleShowsNoFeedback) {
  const RECT empty = {0, 0, 0, 0};
  struct Case {
    const wchar_t* hotspot;
    RECT rect;
  };
  // Each row lacks one thing that feedback needs: a hotspot other than "default", a rectangle that
  // is not empty, or a hotspot at all.
  for (const Case& c : {Case{L"default", tapped_}, Case{L"h1", empty}, Case{nullptr, tapped_}}) {
    // A new device starts a new trace; otherwise the lines of earlier rows would be counted too.
    SetUp();
    ExecuteAction(window_, c.hotspot, c.rect, L"tmail.exe;-service SMS");
    const std::vector<std::string> expected = {
        "cursor wait",
        ShellLine("tmail.exe", "-service SMS"),
        "cursor none",
        "invalidate host all erase=0",
    };
    EXPECT_EQ(Effects(), expected);
  }
}

TEST_F(ExecuteActionTest, EmptyLaunchTargetDoesNothing) {
  ExecuteAction(window_, L"h1", tapped_, L";;;");
  ExecuteAction(window_, L"h1", tapped_, L"");
  // Both calls are checked at once: not even the wait cursor may appear.
  EXPECT_EQ(Effects(), std::vector<std::string>{});
}

// How the action text was expanded and split, and why no feedback showed.
TEST_F(ExecuteActionTest, ExplainsTheLaunchSplitAndTheGotoWords) {
  struct Case {
    const wchar_t* hotspot;
    const wchar_t* action;
    std::vector<std::wstring> lines;
  };
  const Case cases[] = {
      {L"h1", L"%WINDOWS%\\pword.exe|a;b",
       {L"launch: action \"%WINDOWS%\\pword.exe|a;b\" expands to \"\\Windows\\pword.exe|a;b\"",
        L"launch: split at \"|\": file \"\\Windows\\pword.exe\", parameters \"a;b\""}},
      {L"default", L"tmail.exe;-service SMS",
       {L"launch: split at \";\" (no \"|\"): file \"tmail.exe\", parameters \"-service SMS\"",
        L"launch: no feedback before the launch: no hotspot"}},
      {L"h1", L"calc.exe", {L"launch: no \"|\" or \";\", the whole text is the file: file \"calc.exe\", parameters \"\""}},
      {L"h1", L";;;", {L"launch: the launch target is empty: nothing is launched"}},
      {L"h1", L"#GOTO Right",
       {L"goto: action \"#GOTO Right\": target \"Right\", target panel \"Weather\" (an absent word gives this tap's "
        L"page and panel), from panel \"Weather\", page \"Page1\""}},
  };
  for (const Case& c : cases) {
    // Made before the action runs and once per row, so a line explained for an earlier row cannot
    // satisfy a later one.
    ExplanationCapture capture;
    ExecuteAction(window_, c.hotspot, tapped_, c.action);
    EXPECT_EQ(capture.Missing(c.lines), "") << "case " << &c - cases;
  }
}

TEST_F(ExecuteActionTest, HiddenWindowIsNotInvalidated) {
  SetHostWindow(false);
  // The "default" hotspot keeps feedback out of the trace, so the missing invalidate line is the
  // only difference from a launch in a visible window.
  ExecuteAction(window_, L"default", tapped_, L"\\Windows\\calc.exe");
  const std::vector<std::string> expected = {"cursor wait", ShellLine("\\\\Windows\\\\calc.exe", ""),
                                             "cursor none"};
  EXPECT_EQ(Effects(), expected);
}

// The picture of the feedback is expanded after the launch text was split:
// the two expansions must not disturb each other.
TEST_F(ExecuteActionTest, FeedbackPictureDoesNotChangeTheLaunchText) {
  device_->WriteFile(L"\\Program Files\\Orvalink\\Orvalink.ini",
                     "[Click]\r\nType=PICTURE\r\nPicture=%WINDOWS%\\missing.png\r\n");
  ExecuteAction(window_, L"h1", tapped_, L"%WINDOWS%\\calc.exe|-x");
  // Only the launch is compared, because what is drawn for a picture that does not exist is not
  // the point here.
  EXPECT_EQ(EffectLines(device_->Trace(), {"shell-execute"}),
            std::vector<std::string>{ShellLine("\\\\Windows\\\\calc.exe", "-x")});
}

TEST_F(ExecuteActionTest, PageSwitchFillsTheSwitchArguments) {
  struct Case {
    const wchar_t* action;
    const wchar_t* target;
    const wchar_t* targetPanel;
  };
  const Case cases[] = {
      {L"#GOTO Page3", L"Page3", L"Weather"},
      {L"#GOTO Right2 Weather", L"Right2", L"Weather"},
      {L"#GOTO", L"Page1", L"Weather"},
      {L"#GOTO  Left   News extra words", L"Left", L"News"},
      {L"go #GOTO Page2", L"#GOTO", L"Page2"},  // "#GOTO" anywhere; the first word is passed over
  };
  for (const Case& c : cases) {
    // Resets gContext, so that switch fields filled by the previous row cannot pass for this row's
    // result.
    SetUp();
    ExecuteAction(window_, L"h1", tapped_, c.action);
    EXPECT_EQ(std::wstring(gContext.switchTarget), c.target) << "case " << &c - cases;
    EXPECT_EQ(std::wstring(gContext.switchTargetPanel), c.targetPanel) << "case " << &c - cases;
    // The panel being left comes from gContext.panelName, whatever panel the action names, such as
    // "News" in the fourth row.
    EXPECT_EQ(std::wstring(gContext.switchCurrentPanel), L"Weather");
  }
}

TEST_F(ExecuteActionTest, PageSwitchIsFramedByFeedbackEvenWithoutHotspot) {
  device_->WriteFile(L"\\Program Files\\Orvalink\\Orvalink.ini", "[Click]\r\nType=BUTTON\r\n");
  const RECT empty = {0, 0, 0, 0};
  ExecuteAction(window_, L"default", empty, L"#GOTO Page1");
  const std::vector<std::string> lines =
      EffectLines(device_->Trace(), {"draw-edge", "alpha-blend", "cursor", "shell-execute", "invalidate"});
  // front() and back() need lines to look at, and two of them so that the opening and closing
  // feedback are different lines.
  ASSERT_GE(lines.size(), 2u);
  // The empty rectangle is still converted from screen to client coordinates, so its top and
  // bottom become 0 - 100 = -100.
  EXPECT_EQ(lines.front(), "draw-edge host 0,-100,0,-100 edge=0x4 flags=0xf");
  EXPECT_EQ(lines.back(), "invalidate host all erase=0");
  EXPECT_EQ(EffectLines(device_->Trace(), {"shell-execute", "cursor"}), std::vector<std::string>{});
}

#endif

}  // namespace
