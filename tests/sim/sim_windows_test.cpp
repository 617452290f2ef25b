// The simulated device's windows and its home screen's key responses.
#include "platform/platform.h"
#include "platform/sim/sim_device_state.h"
#include "tests/support/test_device.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

// Sets up a small window tree through settings. Each entry gives class, parent ("-" for none),
// left, top, right and bottom, and a final 0 hides the window. Coordinates are relative to the
// parent, and right and bottom lie just outside. Order matters: among siblings an earlier entry
// comes first in enumeration and lies above later ones. The entry's name serves as the window's
// title and names it in the trace.
class SimWindowsTest : public testing::Test {
 protected:
  void SetUp() override {
    Window("top", "Popup, -, 10, 20, 110, 220");
    Window("desktop", "DesktopExplorerWindow, -, 0, 0, 480, 800");
    Window("hidden", "DesktopExplorerWindow, -, 0, 0, 480, 800, 0");
    Window("plugin", "CHSPlugin, desktop, 0, 40, 480, 800");
    Window("host", "Confetti, plugin, 0, 60, 480, 700");
    Window("label", "Static, plugin, 0, 0, 480, 100");
    Window("orphan", "Static, nobody, 0, 0, 1, 1");
    Window("broken", "Static, -, 0, zero, 1, 1");
  }
  // Tests also call this later to change a window that is already defined.
  void Window(const std::string& name, const std::string& value) {
    device_.SetSetting("Windows", name, value);
  }
  // The trace lines of the given kind ("send", "home-focus", ...).
  Lines TraceOf(const std::string& kind) {
    // The space after the kind keeps it from matching a longer word that merely starts the same.
    std::istringstream lines(device_.Trace());
    Lines result;
    std::string line;
    while (std::getline(lines, line)) {
      if (line.rfind(kind + " ", 0) == 0) result.push_back(line);
    }
    return result;
  }
  std::wstring ClassOf(HWND window) {
    // The starting text shows through when GetClassNameW writes nothing, as for an unknown handle.
    wchar_t name[256] = L"unchanged";
    GetClassNameW(window, name, 256);
    return name;
  }

  TestDevice device_;
};

// The address of the caller's vector travels in the LPARAM. Returning TRUE asks for the next
// window.
BOOL CALLBACK Collect(HWND window, LPARAM param) {
  reinterpret_cast<std::vector<HWND>*>(param)->push_back(window);
  return TRUE;
}

// Returning FALSE ends the enumeration after one window, and EnumWindows then returns FALSE
// itself.
BOOL CALLBACK StopAtFirst(HWND window, LPARAM param) {
  reinterpret_cast<std::vector<HWND>*>(param)->push_back(window);
  return FALSE;
}

TEST_F(SimWindowsTest, TreeFollowsTheListingOrder) {
  std::vector<HWND> top;
  EXPECT_TRUE(EnumWindows(Collect, reinterpret_cast<LPARAM>(&top)));
  ASSERT_EQ(3u, top.size());  // orphan and broken define no window
  EXPECT_EQ(std::wstring(L"Popup"), ClassOf(top[0]));
  // Two windows have this class. Without a title the first in the listing is found; the title
  // "hidden" picks the other, which is found although it is not visible.
  EXPECT_EQ(top[1], FindWindowW(L"DesktopExplorerWindow", nullptr));
  EXPECT_EQ(top[2], FindWindowW(L"DesktopExplorerWindow", L"hidden"));
  EXPECT_EQ(nullptr, FindWindowW(L"CHSPlugin", nullptr));  // top-level windows only

  HWND plugin = GetWindow(top[1], GW_CHILD);
  EXPECT_EQ(std::wstring(L"CHSPlugin"), ClassOf(plugin));
  EXPECT_EQ(nullptr, GetWindow(plugin, GW_HWNDNEXT));
  HWND host = GetWindow(plugin, GW_CHILD);
  HWND label = GetWindow(host, GW_HWNDNEXT);
  EXPECT_EQ(std::wstring(L"Confetti"), ClassOf(host));
  EXPECT_EQ(std::wstring(L"Static"), ClassOf(label));
  EXPECT_EQ(nullptr, GetWindow(label, GW_HWNDNEXT));
  EXPECT_EQ(nullptr, GetWindow(label, GW_CHILD));
  EXPECT_EQ(top[2], GetWindow(top[1], GW_HWNDNEXT));

  std::vector<HWND> first;
  EXPECT_FALSE(EnumWindows(StopAtFirst, reinterpret_cast<LPARAM>(&first)));
  EXPECT_EQ(1u, first.size());
}

// The tree is what the settings say now: a window written or held after the
// tree was first used is found, one changed is seen changed.
TEST_F(SimWindowsTest, TreeFollowsSettingsChangedAfterItsFirstUse) {
  // This first lookup makes the tree before the setting exists, so the later lookups show that it
  // is not kept unchanged.
  EXPECT_EQ(nullptr, FindWindowW(L"Later", nullptr));
  ASSERT_TRUE(SimWriteSetting("Windows", "later", "Later, -, 0, 0, 10, 10"));
  HWND later = FindWindowW(L"Later", nullptr);
  EXPECT_NE(nullptr, later);
  // The held value goes before the written one. The handle stays the same because it belongs to
  // the entry "later", whose class alone has changed.
  ASSERT_TRUE(SimHoldSetting("Windows", "later", "Sooner, -, 0, 0, 10, 10"));
  EXPECT_EQ(nullptr, FindWindowW(L"Later", nullptr));
  EXPECT_EQ(later, FindWindowW(L"Sooner", nullptr));
  // Closing the device ends the hold, so the class that only the held value gave is gone.
  SimCloseDevice();
  EXPECT_EQ(nullptr, FindWindowW(L"Sooner", nullptr));
}

TEST_F(SimWindowsTest, UnknownHandlesAndFailuresFindNothing) {
  HWND unknown = reinterpret_cast<HWND>(uintptr_t(1000));
  EXPECT_EQ(nullptr, GetWindow(unknown, GW_CHILD));
  EXPECT_EQ(std::wstring(L"unchanged"), ClassOf(unknown));
  EXPECT_FALSE(IsWindowVisible(unknown));
  // With the injected failures the callback is not called at all, and even a window that exists is
  // not found.
  device_.SetSetting("Fail", "EnumWindows", "1");
  device_.SetSetting("Fail", "FindWindowW", "1");
  std::vector<HWND> top;
  EXPECT_FALSE(EnumWindows(Collect, reinterpret_cast<LPARAM>(&top)));
  EXPECT_TRUE(top.empty());
  EXPECT_EQ(nullptr, FindWindowW(L"DesktopExplorerWindow", nullptr));
}

TEST_F(SimWindowsTest, ClassNameIsCutToTheBuffer) {
  HWND desktop = FindWindowW(L"DesktopExplorerWindow", nullptr);
  wchar_t name[8];
  // The capacity of 8 includes the terminator, so 7 characters are copied and the name is cut to
  // "Desktop".
  EXPECT_EQ(7, GetClassNameW(desktop, name, 8));
  EXPECT_EQ(std::wstring(L"Desktop"), name);
  EXPECT_EQ(0, GetClassNameW(desktop, name, 0));
}

TEST_F(SimWindowsTest, GeometryVisibilityAndHitTesting) {
  HWND desktop = FindWindowW(L"DesktopExplorerWindow", nullptr);
  HWND plugin = GetWindow(desktop, GW_CHILD);
  HWND host = GetWindow(plugin, GW_CHILD);
  HWND label = GetWindow(host, GW_HWNDNEXT);
  POINT point = {200, 150};
  EXPECT_EQ(host, WindowFromPoint(point));  // host is above label
  EXPECT_TRUE(ScreenToClient(host, &point));
  EXPECT_EQ(200, point.x);
  EXPECT_EQ(50, point.y);  // 150 - 40 - 60
  // In screen coordinates label covers y 40 to 139 and host starts at 40 + 60 = 100, so at 45
  // there is only label.
  EXPECT_EQ(label, WindowFromPoint(POINT{200, 45}));
  // host ends at 40 + 700 = 740, which leaves plugin itself at 790.
  EXPECT_EQ(plugin, WindowFromPoint(POINT{200, 790}));
  EXPECT_EQ(FindWindowW(L"Popup", nullptr), WindowFromPoint(POINT{10, 20}));
  EXPECT_EQ(desktop, WindowFromPoint(POINT{110, 20}));  // right edge is outside
  EXPECT_EQ(nullptr, WindowFromPoint(POINT{480, 0}));
  EXPECT_TRUE(IsWindowVisible(host));
  EXPECT_FALSE(IsWindowVisible(FindWindowW(nullptr, L"hidden")));

  // The same entry with a final 0 hides plugin. Hit testing then passes over its children too and
  // arrives at desktop.
  Window("plugin", "CHSPlugin, desktop, 0, 40, 480, 800, 0");
  EXPECT_FALSE(IsWindowVisible(host));  // a hidden parent hides its children
  EXPECT_EQ(desktop, WindowFromPoint(POINT{200, 150}));
}

// Beneath the listed windows the desktop window covers the screen, as on the
// phone and on Windows: a point on the screen is always over a window.
TEST_F(SimWindowsTest, APointOverNoListedWindowIsOverTheDesktopWindow) {
  // The screen is made wider than the listed windows, which leaves the strip from x = 480 to 799
  // without any of them.
  device_.SetSetting("Screen", "Width", "800");
  device_.SetSetting("Screen", "Height", "480");
  HWND screen = WindowFromPoint(POINT{598, 123});  // right of the 480-wide windows
  ASSERT_NE(nullptr, screen);
  EXPECT_EQ(std::wstring(L"#32769"), ClassOf(screen));
  EXPECT_TRUE(IsWindowVisible(screen));
  POINT point = {598, 123};
  EXPECT_TRUE(ScreenToClient(screen, &point));
  // This window starts at the screen's origin, so its client coordinates equal the screen's.
  EXPECT_EQ(598, point.x);
  EXPECT_EQ(123, point.y);
  SendMessageW(screen, WM_KEYDOWN, VK_LEFT, 0);
  EXPECT_TRUE(InvalidateRect(screen, nullptr, TRUE));
  EXPECT_EQ((Lines{"send #desktop WM_KEYDOWN VK_LEFT 0"}), TraceOf("send"));
  EXPECT_EQ((Lines{"invalidate #desktop all erase=1"}), TraceOf("invalidate"));
  EXPECT_EQ(nullptr, WindowFromPoint(POINT{800, 0}));  // off the screen
  EXPECT_EQ(nullptr, WindowFromPoint(POINT{-1, 10}));
}

// The trace names a window by its entry, a broadcast as * and an unknown handle as ?. Known
// messages appear by name and others in hex, parameters in decimal (0xF2 becomes 242) unless they
// are the key of a key message.
TEST_F(SimWindowsTest, MessagesAreTraced) {
  HWND desktop = FindWindowW(L"DesktopExplorerWindow", nullptr);
  HWND host = GetWindow(GetWindow(desktop, GW_CHILD), GW_CHILD);
  SendMessageW(host, WM_SETREDRAW, 0, 0);
  SendMessageW(host, WM_KEYUP, VK_LEFT, 0);
  SendMessageW(HWND_BROADCAST, WM_WININICHANGE, 0xF2, 0);
  SendMessageW(HWND_BROADCAST, WM_HIBERNATE, 0, 0);
  SendMessageW(reinterpret_cast<HWND>(uintptr_t(1000)), 0x1234, 7, -3);
  EXPECT_EQ((Lines{"send host WM_SETREDRAW 0 0", "send host WM_KEYUP VK_LEFT 0",
                   "send * WM_WININICHANGE 242 0", "send * WM_HIBERNATE 0 0", "send ? 0x1234 7 -3"}),
            TraceOf("send"));

  RECT rect = {1, 2, 3, 4};
  EXPECT_TRUE(InvalidateRect(host, nullptr, TRUE));
  EXPECT_TRUE(InvalidateRect(host, &rect, FALSE));
  EXPECT_EQ((Lines{"invalidate host all erase=1", "invalidate host 1,2,3,4 erase=0"}),
            TraceOf("invalidate"));

  // The lowest bit of the handle is a flag, not part of the window's identity: both calls name
  // desktop, and the trace shows the bit as owned.
  HWND owned = reinterpret_cast<HWND>(reinterpret_cast<uintptr_t>(desktop) | 1u);
  EXPECT_TRUE(SetForegroundWindow(owned));
  EXPECT_TRUE(SetForegroundWindow(desktop));
  EXPECT_EQ((Lines{"foreground desktop owned=1", "foreground desktop owned=0"}), TraceOf("foreground"));
}

// Adds a home screen to the window tree: the panels Clock, Weather and Notes in that order, pages
// for the last two, and the focus on Weather's Page2.
class HomeScreenTest : public SimWindowsTest {
 protected:
  void SetUp() override {
    // The windows must exist first, because host_ is found by walking the tree at the end.
    SimWindowsTest::SetUp();
    device_.SetSetting("HomeScreen", "Panel", "Weather");
    device_.SetSetting("HomeScreen", "Page", "Page2");
    RegistrySetString(HKEY_LOCAL_MACHINE, L"Software\\Microsoft\\CHome", L"ExtensibilityXML",
                      L"<home order=\"Clock;Weather;Notes\"/>");
    RegistrySetString(HKEY_LOCAL_MACHINE, L"Software\\Microsoft\\CHome\\Weather", L"Pages",
                      L"Page1;Page2;Page3");
    RegistrySetString(HKEY_LOCAL_MACHINE, L"Software\\Microsoft\\CHome\\Notes", L"Pages",
                      L"First;Second");
    HWND desktop = FindWindowW(L"DesktopExplorerWindow", nullptr);
    host_ = GetWindow(GetWindow(desktop, GW_CHILD), GW_CHILD);
  }
  // Sends a whole key press. Only one of the two messages moves the focus, as the expected traces
  // have one home-focus line per press.
  void Press(WPARAM key, HWND window = nullptr) {
    SendMessageW(window != nullptr ? window : host_, WM_KEYDOWN, key, 0);
    SendMessageW(window != nullptr ? window : host_, WM_KEYUP, key, 0);
  }
  HWND host_ = nullptr;
};

// Left and right move within a panel's pages, up and down between panels, and both stop at the
// ends without wrapping. A press at an end still gives a trace line. Entering a panel shows its
// first page: Weather comes back at Page1 although it was left at Page2. A panel without a page
// list gets "Page1".
TEST_F(HomeScreenTest, ArrowKeysMoveTheFocus) {
  Press(VK_RIGHT);
  Press(VK_RIGHT);  // already on the last page
  Press(VK_LEFT);
  Press(VK_DOWN);   // Notes shows its first page
  Press(VK_RIGHT);
  Press(VK_DOWN);   // already on the last panel
  Press(VK_UP);
  Press(VK_UP);     // Clock has no page list
  Press(VK_UP);
  EXPECT_EQ((Lines{"home-focus \"Weather\" \"Page3\"", "home-focus \"Weather\" \"Page3\"",
                   "home-focus \"Weather\" \"Page2\"", "home-focus \"Notes\" \"First\"",
                   "home-focus \"Notes\" \"Second\"", "home-focus \"Notes\" \"Second\"",
                   "home-focus \"Weather\" \"Page1\"", "home-focus \"Clock\" \"Page1\"",
                   "home-focus \"Clock\" \"Page1\""}),
            TraceOf("home-focus"));
  // The last focus is also kept in a file. It is read in binary mode so that its \r\n line ends
  // are compared too.
  std::ifstream state(device_.StateFolder() + "/home-state.ini", std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(state)), std::istreambuf_iterator<char>());
  EXPECT_EQ("Panel=Clock\r\nPage=Page1\r\n", text);
}

// label is of class Static, so even an arrow key does nothing there; host has the right class, but
// 'A' is no arrow key.
TEST_F(HomeScreenTest, OnlyConfettiWindowsAnswerKeys) {
  HWND label = GetWindow(host_, GW_HWNDNEXT);
  Press(VK_RIGHT, label);
  SendMessageW(host_, WM_KEYDOWN, 'A', 0);
  EXPECT_EQ(Lines(), TraceOf("home-focus"));
}

// With a panel that is not in the order there is no neighbour to move to and no page list to
// follow. The focus stays, and each press is still traced.
TEST_F(HomeScreenTest, FocusOutsideTheListsStays) {
  device_.SetSetting("HomeScreen", "Panel", "Elsewhere");
  Press(VK_DOWN);
  Press(VK_RIGHT);
  EXPECT_EQ((Lines{"home-focus \"Elsewhere\" \"Page2\"", "home-focus \"Elsewhere\" \"Page2\""}),
            TraceOf("home-focus"));
}

}  // namespace
