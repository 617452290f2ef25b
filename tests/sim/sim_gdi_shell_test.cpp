// The simulated device's drawing, picture, shell and cursor calls: what they
// record, and that they fail where the Win32 calls fail.
#include "platform/sim/sim_gdi_objects.h"
#include "platform/sim/sim_platform.h"
#include "tests/support/test_device.h"
#include "tests/unit/effect_lines.h"
#include "tests/unit/sample_pictures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class SimGdiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    device_.SetSetting("Windows", "host", "Confetti, -, 0, 0, 480, 800");
    device_.WriteFile(L"\\p.png", SamplePng3x2());
    window_ = FindWindowW(L"Confetti", nullptr);
  }
  std::vector<std::string> Drawn() const {
    return EffectLines(device_.Trace(), {"draw-edge", "alpha-blend", "cursor", "shell-execute"});
  }

  TestDevice device_;
  HWND window_ = nullptr;
};

TEST_F(SimGdiTest, AlphaBlendNeedsAPictureAndASourceInsideIt) {
  HDC screen = GetDC(window_);
  HDC memory = CreateCompatibleDC(screen);
  const BLENDFUNCTION blend = {AC_SRC_OVER, 0, 255, 0};
  EXPECT_FALSE(AlphaBlend(screen, 0, 0, 10, 10, memory, 0, 0, 1, 1, blend));  // stock bitmap only
  HBITMAP picture = SHLoadImageFile(L"\\p.png");
  ASSERT_NE(picture, nullptr);
  HGDIOBJ stock = SelectObject(memory, picture);
  EXPECT_NE(stock, nullptr);
  EXPECT_FALSE(AlphaBlend(screen, 0, 0, 10, 10, memory, 0, 0, 4, 2, blend));  // wider than 3
  EXPECT_FALSE(AlphaBlend(screen, 0, 0, 10, 10, memory, 1, 0, 3, 2, blend));
  EXPECT_TRUE(AlphaBlend(screen, 5, 6, 10, 10, memory, 0, 0, 3, 2, blend));
  EXPECT_EQ(SelectObject(memory, stock), picture);
  EXPECT_TRUE(DeleteObject(picture));
  EXPECT_FALSE(DeleteObject(picture));
  EXPECT_TRUE(DeleteDC(memory));
  EXPECT_EQ(ReleaseDC(window_, screen), 1);
  EXPECT_EQ(SimLiveGdiObjects(), 0);
  EXPECT_EQ(Drawn(), std::vector<std::string>{
                         "alpha-blend host 5,6,10,10 from \"\\\\p.png\" 3x2 alpha=255 op=0 flags=0 format=0"});
}

TEST_F(SimGdiTest, ContextsAreReleasedOnlyTheWayTheyWereMade) {
  HDC screen = GetDC(window_);
  EXPECT_FALSE(DeleteDC(screen));
  EXPECT_EQ(ReleaseDC(nullptr, screen), 0);
  HDC memory = CreateCompatibleDC(screen);
  EXPECT_EQ(ReleaseDC(window_, memory), 0);
  RECT rect = {1, 2, 3, 4};
  EXPECT_TRUE(DrawEdge(memory, &rect, BDR_RAISEDINNER, BF_RECT));  // not on a window: not recorded
  EXPECT_TRUE(DrawEdge(screen, &rect, BDR_SUNKENOUTER, BF_LEFT));
  EXPECT_TRUE(DeleteDC(memory));
  EXPECT_EQ(ReleaseDC(window_, screen), 1);
  EXPECT_EQ(SimLiveGdiObjects(), 0);
  EXPECT_EQ(Drawn(), std::vector<std::string>{"draw-edge host 1,2,3,4 edge=0x2 flags=0x1"});
}

TEST_F(SimGdiTest, CursorAndShellRequestsAreRecorded) {
  HCURSOR before = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
  EXPECT_EQ(SetCursor(before), LoadCursorW(nullptr, IDC_WAIT));
  EXPECT_EQ(LoadCursorW(reinterpret_cast<HINSTANCE>(1), IDC_WAIT), nullptr);

  SHELLEXECUTEINFO request = {};
  request.cbSize = sizeof request;
  request.lpVerb = L"open";
  request.lpFile = L"\\Windows\\a.exe";
  request.lpParameters = L"x \"y\"";
  device_.WriteFile(L"\\Windows\\a.exe", "program");
  EXPECT_TRUE(ShellExecuteEx(&request));
  // The structure of the other word size (60 bytes on 32 bits, 112 on 64) is
  // refused, but recorded.
  const DWORD other_size = sizeof(void*) == 8 ? 60 : 112;
  request.cbSize = other_size;
  EXPECT_FALSE(ShellExecuteEx(&request));

  const std::vector<std::string> expected = {
      "cursor wait", "cursor none",
      "shell-execute \"open\" \"\\\\Windows\\\\a.exe\" \"x \\\"y\\\"\" show=0 mask=0x0 size=native",
      "shell-execute \"open\" \"\\\\Windows\\\\a.exe\" \"x \\\"y\\\"\" show=0 mask=0x0 size=" +
          std::to_string(other_size)};
  EXPECT_EQ(Drawn(), expected);
}

// The shell finds a target as the phone's does and fails for one that names
// nothing on the device: it answers SE_ERR_FNF, and the trace records what it
// reported after the request.
TEST_F(SimGdiTest, ALaunchOfATargetThatDoesNotExistFails) {
  device_.WriteFile(L"\\Windows\\calc.exe", "program");
  device_.WriteFile(L"\\My Documents\\a.txt", "text");
  const struct {
    const wchar_t* file;
    bool launched;
  } cases[] = {
      {L"\\Windows\\calc.exe", true},
      {L"\\WINDOWS\\CALC.EXE", true},       // letter case ignored
      {L"calc.exe", true},                      // a bare name is looked up in \Windows
      {L"C:\\Windows\\calc.exe", true},     // a drive letter is dropped
      {L"\\My Documents\\a.txt", true},     // a document
      {L"\\My Documents", true},              // a folder
      {L"http://example.org/x", true},          // a URL goes to its program
      {L"\\Windows\\missing.exe", false},
      {L"missing.exe", false},
      {L"\\My Documents\\b.txt", false},
      {L"\\Nowhere\\calc.exe", false},
  };
  for (const auto& c : cases) {
    SHELLEXECUTEINFO request = {};
    request.cbSize = sizeof request;
    request.lpVerb = L"open";
    request.lpFile = c.file;
    request.lpParameters = L"";
    const std::string shown(c.file, c.file + wcslen(c.file));
    const size_t errorsBefore = EffectLines(device_.Trace(), {"shell-error"}).size();
    EXPECT_EQ(ShellExecuteEx(&request) != FALSE, c.launched) << shown;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(request.hInstApp), c.launched ? 33u : 2u) << shown;
    EXPECT_EQ(EffectLines(device_.Trace(), {"shell-error"}).size(), errorsBefore + (c.launched ? 0 : 1)) << shown;
  }
  EXPECT_EQ(EffectLines(device_.Trace(), {"shell-error"}),
            (std::vector<std::string>{"shell-error \"\\\\Windows\\\\missing.exe\" not-found",
                                      "shell-error \"missing.exe\" not-found",
                                      "shell-error \"\\\\My Documents\\\\b.txt\" not-found",
                                      "shell-error \"\\\\Nowhere\\\\calc.exe\" not-found"}));
}

}  // namespace
