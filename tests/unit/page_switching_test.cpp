// SwitchPanelPage and the home screen window lookup: the messages that reach
// the home screen's windows, simulated on the host build and real on the
// Windows build (see home_tree.h).
#include "homescreen/home_windows.h"
#include "homescreen/page_switching.h"
#include "platform/common/wide_text.h"
#include "settings/registry_helper.h"
#include "tests/support/test_device.h"
#include "tests/unit/explanation_capture.h"
#include "tests/unit/home_tree.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <string>
#include <vector>

namespace {

// The home screen tree with decoys: the panel host is "host".
const WindowLines kTree = {
    {"decoy-top", "Label, -, 0, 0, 480, 760, 0"},
    {"desktop", "DesktopExplorerWindow, -, 0, 0, 480, 760"},
    {"desktop-late", "DesktopExplorerWindow, -, 0, 0, 480, 760, 0"},
    {"plugin-early", "CHSPlugin, desktop, 0, 0, 480, 800, 0"},
    {"host-early", "Confetti, plugin-early, 0, 0, 480, 800"},
    {"plugin", "CHSPlugin, desktop, 0, 0, 480, 800"},
    {"host-decoy", "Confetti, plugin, 0, 0, 480, 100, 0"},
    {"host", "Confetti, plugin, 0, 100, 480, 700"},
    {"label", "Label, plugin, 0, 700, 480, 800"},
    {"plugin-late", "CHSPlugin, desktop-late, 0, 0, 480, 800"},
    {"host-late", "Confetti, plugin-late, 0, 0, 480, 800"},
};

// Sets up the "host" tree and a registry with three panels before each test, so a test only has to
// state what differs. SwitchPanelPage reads the panel order and page lists from the registry, and
// what it sends to the windows is read back through tree_.
class PageSwitchingTest : public testing::Test {
 protected:
  void SetUp() override {
    device_.ForgetKeyAfterwards(L"HKLM\\Software\\Microsoft\\CHome");
    // Positions in this list decide the panel keys: Clock is 0, Weather 1 and Notes 2, so going
    // from Notes to Clock takes two VK_UP presses and from Clock to Weather one VK_DOWN.
    SetOrder(L"<home order=\"Clock;Weather;Notes\"/>");
    SetPages(L"Clock", L"Page1;Page2");
    // Weather has one page more than the others, which leaves room for a move of two pages, such
    // as Page3 back to Page1.
    SetPages(L"Weather", L"Page1;Page2;Page3");
    SetPages(L"Notes", L"Page1;Page2");
  }

  // Overwrites the one order value, so a test can call it again to change the list between two
  // switches.
  void SetOrder(const wchar_t* markup) {
    registry_.WriteString(HKEY_LOCAL_MACHINE, L"Software\\Microsoft\\CHome", L"ExtensibilityXML", markup);
  }
  // Each panel keeps its pages in a subkey of its own name; a page target is looked up there for
  // the target panel, not the current one.
  void SetPages(const std::wstring& panel, const wchar_t* pages) {
    registry_.WriteString(HKEY_LOCAL_MACHINE, (L"Software\\Microsoft\\CHome\\" + panel).c_str(),
                          L"Pages", pages);
  }

  // Hands out only what was recorded since the previous call. The tests rely on this: each
  // expectation after a switch lists that switch's messages alone.
  Lines Messages() { return tree_.Effects(); }

  TestDevice device_;
  // Built from device_, so it has to stay declared after it; members are constructed in
  // declaration order and destroyed in reverse.
  HomeTree tree_{device_, kTree};
  RegistryHelper registry_;
};

Lines Redraw(int on) { return {"send host WM_SETREDRAW " + std::to_string(on) + " 0"}; }
// Each press is a key-down followed by its key-up, so a count of 3 gives six lines. With a count
// of 0 the key name is never used, which is why the empty runs pass "".
Lines Presses(const std::string& key, int count) {
  Lines lines;
  for (int i = 0; i < count; ++i) {
    lines.push_back("send host WM_KEYDOWN " + key + " 0");
    lines.push_back("send host WM_KEYUP " + key + " 0");
  }
  return lines;
}
// A run of presses sits between switching redraw off and on again. The bracket is expected even
// around no presses: a count of 0 gives two lines, a count of 3 gives eight.
Lines KeyRun(const std::string& key, int count) {
  Lines lines = Redraw(0);
  for (const std::string& line : Presses(key, count)) lines.push_back(line);
  lines.push_back(Redraw(1)[0]);
  return lines;
}
// Keeps the order of the parts, because the order of messages is part of what is checked: panel
// keys first, then page keys, then the repaint.
Lines Join(std::initializer_list<Lines> parts) {
  Lines all;
  for (const Lines& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}
// The repaint closes every switch that got past the panel step, including those that then fail on
// a missing page. It is absent when the host window or a panel was not found.
const Lines kInvalidate = {"repaint host erase=1"};

// One switch and its outcome. currentPage is only the starting text of the page buffer; pageAfter
// is what the buffer must hold afterwards, since SwitchPanelPage may rewrite it.
struct SwitchCase {
  const char* what;
  const wchar_t* currentPanel;
  const wchar_t* currentPage;
  const wchar_t* targetPanel;
  const wchar_t* target;
  bool result;
  const wchar_t* pageAfter;
  Lines messages;
};

// Runs through the target forms. Left and Right carry a count, and a page name is turned into
// steps from the current page. A change of panel sets the page buffer to "Page1" first, even if a
// panel then turns out to be missing, and page steps are counted from there.
TEST_F(PageSwitchingTest, SendsTheKeysOfEachTarget) {
  // Page3 to Page1 in Weather is position 2 to 0, hence two VK_LEFT. A negative count turns the
  // direction round, so Left-2 gives two VK_RIGHT, while a zero or unreadable count still gives an
  // empty run. Moving within the page list leaves the page buffer as it was.
  const SwitchCase cases[] = {
      {"same panel, Right", L"Weather", L"None", L"Weather", L"Right", true, L"None",
       Join({KeyRun("VK_RIGHT", 1), kInvalidate})},
      {"Left3", L"Weather", L"None", L"Weather", L"Left3", true, L"None",
       Join({KeyRun("VK_LEFT", 3), kInvalidate})},
      {"Left0", L"Weather", L"None", L"Weather", L"Left0", true, L"None", Join({KeyRun("", 0), kInvalidate})},
      {"Left not a number", L"Weather", L"None", L"Weather", L"Leftx", true, L"None",
       Join({KeyRun("", 0), kInvalidate})},
      {"Left-2", L"Weather", L"None", L"Weather", L"Left-2", true, L"None",
       Join({KeyRun("VK_RIGHT", 2), kInvalidate})},
      {"Right2", L"Weather", L"Page1", L"Weather", L"Right2", true, L"Page1",
       Join({KeyRun("VK_RIGHT", 2), kInvalidate})},
      {"page target is the current page", L"Weather", L"Page2", L"Weather", L"Page2", true, L"Page2",
       kInvalidate},
      {"page back", L"Weather", L"Page3", L"Weather", L"Page1", true, L"Page3",
       Join({KeyRun("VK_LEFT", 2), kInvalidate})},
      {"current page not in the list", L"Weather", L"None", L"Weather", L"Page2", true, L"None",
       kInvalidate},
      {"third panel to first, then page", L"Notes", L"Page2", L"Clock", L"Page2", true, L"Page1",
       Join({KeyRun("VK_UP", 2), KeyRun("VK_RIGHT", 1), kInvalidate})},
      {"first panel to second", L"Clock", L"Page2", L"Weather", L"Page1", true, L"Page1",
       Join({KeyRun("VK_DOWN", 1), kInvalidate})},
      {"target panel missing", L"Weather", L"Page2", L"Missing", L"Page1", false, L"Page1", {}},
      {"current panel missing", L"Missing", L"Page2", L"Weather", L"Page1", false, L"Page1", {}},
      {"page target not in the pages", L"Weather", L"Page1", L"Weather", L"Page9", false, L"Page1",
       kInvalidate},
      {"panel move, then page target missing", L"Clock", L"Page1", L"Notes", L"Page3", false,
       L"Page1", Join({KeyRun("VK_DOWN", 2), kInvalidate})},
      {"panel move onto its first page", L"Clock", L"Page1", L"Weather", L"Page1", true, L"Page1",
       Join({KeyRun("VK_DOWN", 1), kInvalidate})},
  };
  for (const SwitchCase& c : cases) {
    SCOPED_TRACE(c.what);
    // SwitchPanelPage writes into this buffer, so every case starts from a freshly filled one.
    wchar_t page[256];
    CopyText(page, 256, c.currentPage);
    // Drops anything recorded so far, so that the comparison below sees this case only.
    Messages();
    // A null window makes the function find the panel host itself.
    EXPECT_EQ(c.result, SwitchPanelPage(nullptr, c.currentPanel, page, c.targetPanel, c.target));
    EXPECT_EQ(std::wstring(c.pageAfter), page);
    EXPECT_EQ(c.messages, Messages());
  }
}

// A run of presses stops at 64, whichever way and however far it was asked to go.
TEST_F(PageSwitchingTest, RunsOfPressesStopAt64) {
  struct Case {
    const wchar_t* target;
    Lines messages;
  };
  // 64 is the last count sent in full and 65 the first one cut. The larger numbers go past 32
  // bits, and -2147483648 has no positive counterpart in a 32-bit int; they must still keep their
  // direction and end at 64. Right-70 turns round to the left before the cut.
  const Case cases[] = {
      {L"Right64", Join({KeyRun("VK_RIGHT", 64), kInvalidate})},
      {L"Right65", Join({KeyRun("VK_RIGHT", 64), kInvalidate})},
      {L"Right999999999", Join({KeyRun("VK_RIGHT", 64), kInvalidate})},
      {L"Left-2147483648", Join({KeyRun("VK_RIGHT", 64), kInvalidate})},
      {L"Left99999999999", Join({KeyRun("VK_LEFT", 64), kInvalidate})},
      {L"Right-70", Join({KeyRun("VK_LEFT", 64), kInvalidate})},
  };
  for (const Case& c : cases) {
    // Narrowing character by character is enough here because the targets are plain ASCII.
    SCOPED_TRACE(std::string(c.target, c.target + std::wcslen(c.target)));
    wchar_t page[256] = L"Page1";
    EXPECT_TRUE(SwitchPanelPage(nullptr, L"Weather", page, L"Weather", c.target));
    EXPECT_EQ(c.messages, Messages());
  }

  // Panel moves along a list of 100 panels are bounded the same way.
  std::wstring order;
  // Names are found as substrings, so the closing "x" matters: "P1" would also be found inside
  // "P10", but "P1x" is in no other item. P0x and P99x are 99 items apart, more than the bound of
  // 64.
  for (int i = 0; i < 100; ++i) order += L"P" + std::to_wstring(i) + L"x;";
  SetOrder((L"<home order=\"" + order + L"\"/>").c_str());
  // Both end panels need a page list, or the target "Page1" would not be found and the switch
  // would return false.
  SetPages(L"P99x", L"Page1");
  SetPages(L"P0x", L"Page1");
  wchar_t page[256] = L"Page1";
  EXPECT_TRUE(SwitchPanelPage(nullptr, L"P0x", page, L"P99x", L"Page1"));
  EXPECT_EQ(Join({KeyRun("VK_DOWN", 64), kInvalidate}), Messages());
  EXPECT_TRUE(SwitchPanelPage(nullptr, L"P99x", page, L"P0x", L"Page1"));
  EXPECT_EQ(Join({KeyRun("VK_UP", 64), kInvalidate}), Messages());
}

// The target holds both "Page" and "Left", and the two are handled one after the other. As a page
// it is third in the list, two steps right of Page1; then "Left" followed by 2 gives two steps
// left, in a bracket of its own.
TEST_F(PageSwitchingTest, PageAndLeftInOneTargetRunBothMoves) {
  SetPages(L"Weather", L"Page1;Page2;Left2Page");
  wchar_t page[256] = L"Page1";
  EXPECT_TRUE(SwitchPanelPage(nullptr, L"Weather", page, L"Weather", L"Left2Page"));
  EXPECT_EQ(Join({KeyRun("VK_RIGHT", 2), KeyRun("VK_LEFT", 2), kInvalidate}), Messages());
}

// Steps are the separators between the places where the two names are first found. The separate
// "Notes" item at the end is never reached, so the move is two up and not one down.
TEST_F(PageSwitchingTest, NameInsideAnEarlierLongerItemCountsFromThere) {
  // "Notes" is first found inside "MyNotes", two items before "Weather".
  SetOrder(L"<home order=\"MyNotes;Clock;Weather;Notes\"/>");
  wchar_t page[256] = L"Page2";
  EXPECT_TRUE(SwitchPanelPage(nullptr, L"Weather", page, L"Notes", L"Right"));
  EXPECT_EQ(Join({KeyRun("VK_UP", 2), KeyRun("VK_RIGHT", 1), kInvalidate}), Messages());
}

// Both names are found at the very start of the list, so there are no separators to count. The
// panels still differ as names, which is why an empty bracket is expected before the page key.
TEST_F(PageSwitchingTest, NamesWithNoSeparatorBetweenThemStillBracketTheMove) {
  SetOrder(L"<home order=\"NotesExtra;Clock\"/>");
  wchar_t page[256] = L"Page2";
  EXPECT_TRUE(SwitchPanelPage(nullptr, L"NotesExtra", page, L"Notes", L"Right"));
  EXPECT_EQ(Join({KeyRun("", 0), KeyRun("VK_RIGHT", 1), kInvalidate}), Messages());
}

// The list is empty, has no double quotes, or has nothing between the first two quotes. The page
// buffer is still reset to "Page1", because that happens before the list is read, but no key and
// no repaint is sent.
TEST_F(PageSwitchingTest, UnusablePanelOrderMovesNothing) {
  for (const wchar_t* markup : {L"", L"<home order=Clock;Weather;Notes/>", L"\"\"\"\""}) {
    SetOrder(markup);
    wchar_t page[256] = L"Page2";
    EXPECT_FALSE(SwitchPanelPage(nullptr, L"Clock", page, L"Weather", L"Page1"));
    EXPECT_EQ(std::wstring(L"Page1"), page);
    EXPECT_EQ(Lines(), Messages());
  }
}

// Real home-screen markup runs to thousands of characters, and the order and
// page lists may be long too: they are read whole, up to 32,767 characters.
TEST_F(PageSwitchingTest, LongMarkupAndPageListsAreReadWhole) {
  // The 300-character first item pushes the panel names past the first 256 characters. Clock is
  // then item 1 and Notes item 3, hence two steps down.
  const std::wstring order = std::wstring(300, L'A') + L";Clock;Weather;Notes";
  const std::wstring markup = L"<home order=\"" + order + L"\">" + std::wstring(6000, L' ') + L"</home>";
  SetOrder(markup.c_str());
  // The 400-character middle page puts Page2 two steps from Page1, so a list cut short would lose
  // the target.
  SetPages(L"Notes", (L"Page1;" + std::wstring(400, L'Q') + L";Page2").c_str());
  wchar_t page[256] = L"Page2";
  EXPECT_TRUE(SwitchPanelPage(nullptr, L"Clock", page, L"Notes", L"Page2"));
  EXPECT_EQ(Join({KeyRun("VK_DOWN", 2), KeyRun("VK_RIGHT", 2), kInvalidate}), Messages());

  // At the bound the markup is still read; one character more and there is
  // no order list, as with missing markup.
  const std::wstring head = L"<home order=\"Clock;Weather\"/>";
  // Blanks after the tag fill the markup to exactly 32,767 characters without changing the order
  // list.
  SetOrder((head + std::wstring(32767 - head.size(), L' ')).c_str());
  EXPECT_TRUE(SwitchPanelPage(nullptr, L"Clock", page, L"Weather", L"Page1"));
  EXPECT_EQ(Join({KeyRun("VK_DOWN", 1), kInvalidate}), Messages());
  SetOrder((head + std::wstring(32768 - head.size(), L' ')).c_str());
  EXPECT_FALSE(SwitchPanelPage(nullptr, L"Clock", page, L"Weather", L"Page1"));
  EXPECT_EQ(Lines(), Messages());
}

// With EnumWindows failing, a lookup could not succeed, so the switch can only work by using the
// window it was given. That window is of class Label, which shows the class of a given window is
// not checked.
TEST_F(PageSwitchingTest, GivenWindowIsUsedWithoutLookup) {
  device_.SetSetting("Fail", "EnumWindows", "1");  // simulated device only
  wchar_t page[256] = L"Page1";
  HWND label = tree_.Window("label");
  ASSERT_NE(nullptr, label);
  EXPECT_TRUE(SwitchPanelPage(label, L"Weather", page, L"Weather", L"Right"));
  EXPECT_EQ((Lines{"send label WM_SETREDRAW 0 0", "send label WM_KEYDOWN VK_RIGHT 0",
                   "send label WM_KEYUP VK_RIGHT 0", "send label WM_SETREDRAW 1 0",
                   "repaint label erase=1"}),
            Messages());
}

TEST_F(PageSwitchingTest, OverlongNamesAreCutNotOverrun) {
  // This name is in no order list, yet the switch succeeds: current and target panel are equal, so
  // the order is not consulted.
  std::wstring longName(400, L'W');
  wchar_t page[256] = L"Page1";
  EXPECT_TRUE(SwitchPanelPage(nullptr, longName.c_str(), page, longName.c_str(), L"Right"));
  EXPECT_EQ(Join({KeyRun("VK_RIGHT", 1), kInvalidate}), Messages());
  std::wstring longTarget = L"Page" + std::wstring(400, L'9');
  EXPECT_FALSE(SwitchPanelPage(nullptr, L"Weather", page, L"Weather", longTarget.c_str()));
  EXPECT_EQ(kInvalidate, Messages());
}

// The panel host is the last Confetti child of the last CHSPlugin child of
// the first top-level DesktopExplorerWindow, whatever the decoys around it.
TEST_F(PageSwitchingTest, LookupTakesFirstDesktopLastPluginLastConfetti) {
  HWND host = FindPanelHostWindow();
  ASSERT_NE(nullptr, host);
  wchar_t className[256];
  GetClassNameW(host, className, 256);
  EXPECT_EQ(std::wstring(L"Confetti"), className);
  // The recorded line names the window, which ties the returned handle to "host" and not to
  // another Confetti window.
  InvalidateRect(host, nullptr, TRUE);
  EXPECT_EQ(kInvalidate, Messages());

  HWND desktop = FindWindowW(L"DesktopExplorerWindow", nullptr);
  // The last argument chooses between the first matching child (true) and the last (false). Under
  // "plugin" the first Confetti is "host-decoy" and the last is "host".
  HWND plugin = FindChildWindowByClass(desktop, L"CHSPlugin", false);
  EXPECT_EQ(host, FindChildWindowByClass(plugin, L"Confetti", false));
  HWND firstHost = FindChildWindowByClass(plugin, L"Confetti", true);
  EXPECT_EQ(host, tree_.Window("host"));
  EXPECT_EQ(firstHost, tree_.Window("host-decoy"));
  EXPECT_EQ(nullptr, FindChildWindowByClass(plugin, L"confetti", true));  // exact letter case
  EXPECT_EQ(nullptr, FindChildWindowByClass(host, L"Confetti", false));   // no children
}

// The lists, positions and step counts of a move, or why it stopped.
TEST_F(PageSwitchingTest, ExplainsTheListsAndStepsOrWhyItStopped) {
  struct Case {
    const wchar_t* currentPanel;
    const wchar_t* currentPage;
    const wchar_t* targetPanel;
    const wchar_t* target;
    std::vector<std::wstring> lines;
  };
  // A case lists only the lines it is about; others may be explained as well. The step count is
  // the one asked for, with the cut mentioned separately, as in 99 steps cut to 64.
  const Case cases[] = {
      {L"Notes", L"Page2", L"Clock", L"Page2",
       {L"goto: the panel host window (DesktopExplorerWindow > CHSPlugin > Confetti) found",
        L"goto: another panel: the current page counts as \"Page1\"",
        L"goto: panel order list \"Clock;Weather;Notes\": from \"Notes\" to \"Clock\" is 2 steps up (VK_UP)",
        L"goto: pages \"Page1;Page2\": from \"Page1\" to \"Page2\" is 1 step right (VK_RIGHT)"}},
      {L"Weather", L"Page1", L"Weather", L"Left3",
       {L"goto: \"Left3\" holds \"Left\": 3 steps left (VK_LEFT)"}},
      {L"Weather", L"Page1", L"Weather", L"Right99", {L"goto: \"Right99\" holds \"Right\": 99 steps right (VK_RIGHT), cut to 64"}},
      {L"Weather", L"None", L"Weather", L"Page2",
       {L"goto: the current page \"None\" is not in the pages \"Page1;Page2;Page3\": no page keys"}},
      {L"Weather", L"Page1", L"Weather", L"Page9",
       {L"goto: the target page \"Page9\" is not in \"Pages\" of HKLM\\Software\\Microsoft\\CHome\\Weather "
        L"(\"Page1;Page2;Page3\"): stopped after a repaint"}},
      {L"Weather", L"Page1", L"Missing", L"Page1",
       {L"goto: panel \"Missing\" is not in the panel order list \"Clock;Weather;Notes\" (letter case counts): stopped"}},
      {L"Weather", L"Page1", L"Weather", L"Home", {L"goto: the target \"Home\" holds none of \"Page\", \"Left\", \"Right\": no page keys"}},
  };
  for (const Case& c : cases) {
    wchar_t page[256];
    CopyText(page, 256, c.currentPage);
    // A new capture for each case keeps the lines of earlier switches out of the comparison.
    ExplanationCapture capture;
    SwitchPanelPage(nullptr, c.currentPanel, page, c.targetPanel, c.target);
    EXPECT_EQ(capture.Missing(c.lines), "") << "case " << &c - cases;
  }
  // Comes after the table, since the cases above need the order list that this empties.
  SetOrder(L"");
  wchar_t page[256] = L"Page1";
  ExplanationCapture capture;
  SwitchPanelPage(nullptr, L"Clock", page, L"Weather", L"Page1");
  EXPECT_EXPLAINED(capture, L"goto: \"ExtensibilityXML\" under HKLM\\Software\\Microsoft\\CHome holds no panel order "
                            L"list (missing, empty or without a double-quoted part): stopped");
}

// A window tree in which the lookup must fail, with the switch that makes enumeration itself fail.
struct NoHostCase {
  const char* what;
  WindowLines windows;
  bool failEnumWindows;  // simulated device only
};

// Does without the fixture, because each case needs a window tree of its own.
TEST(PageSwitchingLookup, NoHomeScreenWindowSendsNothing) {
  // Each tree breaks the chain at a different link. The one with failing EnumWindows is complete,
  // so there only the failure can explain the missing host.
  const NoHostCase cases[] = {
      {"no windows", {}, false},
#if !defined(_WIN32)
      {"EnumWindows fails", {{"desktop", "DesktopExplorerWindow, -, 0, 0, 480, 760"},
                             {"plugin", "CHSPlugin, desktop, 0, 0, 480, 800"},
                             {"host", "Confetti, plugin, 0, 0, 480, 800"}}, true},
#endif
      {"no Confetti", {{"desktop", "DesktopExplorerWindow, -, 0, 0, 480, 760"},
                       {"plugin", "CHSPlugin, desktop, 0, 0, 480, 800"},
                       {"host", "Label, plugin, 0, 0, 480, 800"}}, false},
      {"no CHSPlugin", {{"desktop", "DesktopExplorerWindow, -, 0, 0, 480, 760"},
                        {"host", "Confetti, desktop, 0, 0, 480, 800"}}, false},
      {"Confetti under another top-level class", {{"desktop", "Desktop, -, 0, 0, 480, 760"},
                                                  {"plugin", "CHSPlugin, desktop, 0, 0, 480, 800"},
                                                  {"host", "Confetti, plugin, 0, 0, 480, 800"}}, false},
  };
  for (const NoHostCase& c : cases) {
    SCOPED_TRACE(c.what);
    TestDevice device;
    device.ForgetKeyAfterwards(L"HKLM\\Software\\Microsoft\\CHome");
    HomeTree tree(device, c.windows);
    if (c.failEnumWindows) device.SetSetting("Fail", "EnumWindows", "1");
    RegistryHelper registry;
    // A valid order list, so that the switch cannot stop for want of one.
    registry.WriteString(HKEY_LOCAL_MACHINE, L"Software\\Microsoft\\CHome", L"ExtensibilityXML",
                         L"<home order=\"Clock;Weather;Notes\"/>");
    EXPECT_EQ(nullptr, FindPanelHostWindow());
    // A change of panel would reset this to "Page1", so finding "Page2" afterwards shows that the
    // window lookup comes before the reset.
    wchar_t page[256] = L"Page2";
    ExplanationCapture capture;
    EXPECT_FALSE(SwitchPanelPage(nullptr, L"Weather", page, L"Notes", L"Right"));
    // Compares the whole capture, so this must be the only line explained.
    EXPECT_EQ(capture.lines, std::vector<std::wstring>{L"goto: no panel host window (DesktopExplorerWindow > "
                                                       L"CHSPlugin > Confetti): stopped"});
    EXPECT_EQ(std::wstring(L"Page2"), page);  // stopped before anything was done
    EXPECT_EQ(Lines(), tree.Effects());
  }
}

}  // namespace
