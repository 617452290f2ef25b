/*
 * Checks the simulated device's settings, its injected faults and the Win32 calls that answer from
 * device.ini. The settings tests write device.ini, by WriteHost or through the device's own
 * setters, and compare what the settings functions, the platform calls and the file's bytes then
 * say. After WriteHost a test calls SimOpenDevice before it reads a setting, while SetSetting and
 * SimWriteSetting take effect with no further open. The last two tests, of quoting and rectangles,
 * need no device.
 */
#include "platform/platform.h"
#include "platform/sim/sim_device_state.h"
#include "platform/common/trace_text.h"
#include "tests/support/test_device.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

namespace {

// Binary mode keeps \r\n as stored, which matters because tests compare line ends byte for byte. A
// file that cannot be opened reads as an empty string, not as an error.
std::string ReadHost(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Replaces the whole file. The stream is closed on return, so the text is on disk before the
// caller opens the device.
void WriteHost(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

// The error text must say which check failed: a folder that exists but lacks the marker is told
// apart from a path that is no folder. A refused open leaves no device open.
TEST(SimDevice, RefusesAFolderWithoutTheStateMarker) {
  TestDevice device;
  std::remove((device.StateFolder() + "/.orva-state").c_str());
  std::string error;
  EXPECT_FALSE(SimOpenDevice(device.StateFolder(), "Orvalink", &error));
  EXPECT_NE(error.find(".orva-state"), std::string::npos) << error;
  EXPECT_FALSE(SimDeviceIsOpen());
  EXPECT_FALSE(SimOpenDevice(device.StateFolder() + "/no-such-folder", "Orvalink", &error));
  EXPECT_NE(error.find("not a folder"), std::string::npos) << error;
}

TEST(SimDevice, ReadsSettingsWithoutLetterCaseFirstEntryWinning) {
  TestDevice device;
  // The profile is untidy on purpose: spaces around WIDTH and its value are trimmed, the second
  // Height loses to 480, and outside [Fail] a line without "=" is skipped.
  WriteHost(device.StateFolder() + "/device.ini",
            "; comment\n[screen]\n  WIDTH = 800 \nHeight=480\nHeight=1\n[Fail]\nRegSetValueExW=1\n"
            "CreateFileW=0\n[Windows]\nhost=DesktopExplorerWindow\nplugin=CHSPlugin\njunk line\n");
  std::string error;
  ASSERT_TRUE(SimOpenDevice(device.StateFolder(), "Orvalink", &error)) << error;
  EXPECT_EQ(SimSetting("Screen", "width"), "800");
  EXPECT_EQ(SimSettingInt("SCREEN", "Height", 0), 480);
  EXPECT_EQ(SimSettingInt("Screen", "Depth", 16), 16);
  EXPECT_EQ(SimSetting("Screen", "Depth", "none"), "none");
  // A fault is on only when its number is not zero, so CreateFileW=0 and the unlisted
  // RegOpenKeyExW both count as off.
  EXPECT_TRUE(SimShouldFail(SimFault::RegSetValueExW));
  EXPECT_FALSE(SimShouldFail(SimFault::CreateFileW));
  EXPECT_FALSE(SimShouldFail(SimFault::RegOpenKeyExW));
  // A section comes back as pairs in file order, because windows[0] must be the host line. The
  // junk line adds no pair, hence two.
  auto windows = SimSection("windows");
  ASSERT_EQ(windows.size(), 2u);
  EXPECT_EQ(windows[0], (std::pair<std::string, std::string>("host", "DesktopExplorerWindow")));
  EXPECT_EQ(windows[1].first, "plugin");
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 800);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 480);
}

// A held setting is this process's alone: the file stays as it was, and
// [Fail] cannot be held (a fault is the profile's to name).
TEST(SimDevice, AHeldSettingLeavesTheFileAsItIs) {
  TestDevice device;
  const std::string path = device.StateFolder() + "/device.ini";
  WriteHost(path, "[Stylus]\nX=1\nY=2\n");
  std::string error;
  ASSERT_TRUE(SimOpenDevice(device.StateFolder(), "Orvalink", &error)) << error;
  // The held 40 wins over the file's X=1 although section and key are spelt in another case. Width
  // is held too, with no line or section in the file to replace.
  EXPECT_TRUE(SimHoldSetting("stylus", "x", "40"));
  EXPECT_TRUE(SimHoldSetting("Screen", "Width", "320"));
  EXPECT_FALSE(SimHoldSetting("Fail", "CreateFileW", "1"));
  EXPECT_EQ(SimSettingInt("Stylus", "X", 0), 40);
  EXPECT_EQ(SimSettingInt("Stylus", "Y", 0), 2);
  EXPECT_EQ(SimSettingInt("Screen", "Width", 0), 320);
  EXPECT_FALSE(SimShouldFail(SimFault::CreateFileW));
  EXPECT_EQ(ReadHost(path), "[Stylus]\nX=1\nY=2\n");
}

// Every row of the fault table can be switched on by its name, in any letter
// case, and then fails that call alone.
TEST(SimFaults, EachCallOfTheTableFailsByItsNameAlone) {
  TestDevice device;
  for (size_t i = 0; i < kSimFaultCount; ++i) {
    const SimFaultRow& row = kSimFaultTable[i];
    std::string lower = row.name;
    // The cast is needed because tolower is undefined for a negative char.
    for (char& c : lower) c = char(tolower(static_cast<unsigned char>(c)));
    WriteHost(device.StateFolder() + "/device.ini", "[fail]\r\n" + lower + " = 1\r\n");
    std::string error;
    ASSERT_TRUE(SimOpenDevice(device.StateFolder(), "Orvalink", &error)) << row.name << ": " << error;
    // With row i set, every row of the table is asked, so a fault left on from the previous open
    // or two names sharing one switch would show up as i != j.
    for (size_t j = 0; j < kSimFaultCount; ++j)
      EXPECT_EQ(SimShouldFail(kSimFaultTable[j].call), i == j) << row.name << " set, " << kSimFaultTable[j].name;
  }
  // The table is indexed by the enum's value, so its rows must stand in the order of SimFault. A
  // name outside the table gives a null pointer.
  EXPECT_EQ(FindSimFault("enumwindows"), &kSimFaultTable[size_t(SimFault::EnumWindows)]);
  EXPECT_EQ(FindSimFault("FindWindow"), nullptr);
}

TEST(SimFaults, ALineOfFailThatNamesNoCallIsRefusedWithItsLine) {
  struct Case {
    const char* fail;  // the [Fail] section's lines, from line 4 of device.ini
    const char* named;
  } cases[] = {
      {"RegSetValueEx=1\n", "device.ini:4: [Fail] RegSetValueEx=1"},
      {"; a comment\nCreateFileW=1\nFindWindow=1\n", "device.ini:6: [Fail] FindWindow=1"},
      {"EnumWindows=yes\n", "device.ini:4: [Fail] EnumWindows=yes: the value is not a number"},
      {"GetCursorPos\n", "device.ini:4: [Fail] GetCursorPos:"},
      {"=1\n", "device.ini:4: [Fail] =1"},
  };
  TestDevice device;
  for (const Case& c : cases) {
    WriteHost(device.StateFolder() + "/device.ini",
              std::string("[Screen]\nWidth=480\n[Fail]\n") + c.fail + "[Stylus]\nX=1\n");
    std::string error;
    EXPECT_FALSE(SimOpenDevice(device.StateFolder(), "Orvalink", &error)) << c.fail;
    EXPECT_NE(error.find(c.named), std::string::npos) << error;
    EXPECT_FALSE(SimDeviceIsOpen());
  }
}

// A write into [Fail] is held to the same rule as opening: a known name and a number. The refused
// writes must leave both the file and the fault already switched on as they were.
TEST(SimFaults, WritingAnUnknownFailureIsRefusedAndChangesNothing) {
  TestDevice device;
  device.SetSetting("Fail", "RegSetValueExW", "1");
  const std::string before = ReadHost(device.StateFolder() + "/device.ini");
  EXPECT_FALSE(SimWriteSetting("Fail", "RegSetValue", "1"));
  EXPECT_FALSE(SimWriteSetting("Fail", "RegSetValueExW", "on"));
  EXPECT_EQ(ReadHost(device.StateFolder() + "/device.ini"), before);
  EXPECT_TRUE(SimShouldFail(SimFault::RegSetValueExW));
  EXPECT_TRUE(SimWriteSetting("Fail", "RegSetValueExW", "0"));
  EXPECT_FALSE(SimShouldFail(SimFault::RegSetValueExW));
}

TEST(SimDevice, NumbersThatAreNotNumbersGiveTheFallback) {
  TestDevice device;
  // The fallback is -1 because a lenient parse would give something else: 12 for "12x", 0 for
  // "abc". The last text has too many digits for a 32-bit int and must not be cut to fit.
  for (const char* text : {"12x", "", "abc", "99999999999"}) {
    device.SetSetting("Stylus", "X", text);
    EXPECT_EQ(SimSettingInt("Stylus", "X", -1), -1) << text;
  }
}

TEST(SimDevice, WriteSettingReplacesOrAddsAndKeepsOtherLines) {
  TestDevice device;
  WriteHost(device.StateFolder() + "/device.ini", "; keep me\r\n[Stylus]\r\nX=1\r\nY=2\r\n");
  std::string error;
  ASSERT_TRUE(SimOpenDevice(device.StateFolder(), "Orvalink", &error)) << error;
  // A replaced line takes the caller's spelling of the key, so X=1 becomes x=50, while the heading
  // stays [Stylus]. Z goes to the end of its section, and Home, which has no section yet, is added
  // at the end of the file.
  EXPECT_TRUE(SimWriteSetting("stylus", "x", "50"));
  EXPECT_TRUE(SimWriteSetting("Stylus", "Z", "3"));
  EXPECT_TRUE(SimWriteSetting("Home", "Panel", "Notes"));
  EXPECT_EQ(SimSettingInt("Stylus", "X", 0), 50);
  EXPECT_EQ(SimSetting("home", "panel"), "Notes");
  EXPECT_EQ(ReadHost(device.StateFolder() + "/device.ini"),
            "; keep me\r\n[Stylus]\r\nx=50\r\nY=2\r\nZ=3\r\n[Home]\r\nPanel=Notes\r\n");
  // The device is not opened again here, so the write has to start from the file's present text.
  // The new line ends in \n like its neighbours, where the file above got \r\n.
  WriteHost(device.StateFolder() + "/device.ini", "[A]\nb=1\n");
  EXPECT_TRUE(SimWriteSetting("A", "c", "2"));
  EXPECT_EQ(ReadHost(device.StateFolder() + "/device.ini"), "[A]\nb=1\nc=2\n");
}

TEST(SimDevice, AnswersStartUpQueriesFromDeviceIni) {
  TestDevice device;
  device.SetSetting("Stylus", "X", "50");
  device.SetSetting("Stylus", "Y", "-7");
  POINT point = {0, 0};
  EXPECT_TRUE(GetCursorPos(&point));
  EXPECT_EQ(point.x, 50);
  EXPECT_EQ(point.y, -7);
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 480);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 800);

  wchar_t path[260];
  // The count leaves out the terminator: 14 characters for the folder, 9 for \Orvalink and 13 for
  // \Orvalink.exe make 36. With room for 10, nine characters and the terminator fit, and the
  // result equals the buffer size.
  EXPECT_EQ(GetModuleFileNameW(nullptr, path, 260), 36u);
  EXPECT_EQ(std::wstring(path), L"\\Program Files\\Orvalink\\Orvalink.exe");
  EXPECT_EQ(GetModuleFileNameW(nullptr, path, 10), 10u);  // cut and terminated
  EXPECT_EQ(std::wstring(path), L"\\Program ");

  struct Folder {
    int id;
    const wchar_t* path;
  } folders[] = {{CSIDL_PROGRAM_FILES, L"\\Program Files"},
                 {CSIDL_WINDOWS, L"\\Windows"},
                 {CSIDL_MYMUSIC, L"\\My Documents\\My Music"},
                 {CSIDL_MYVIDEO, L"\\My Documents\\My Video"},
                 {CSIDL_MYPICTURES, L"\\My Documents\\My Pictures"}};
  for (const Folder& folder : folders) {
    EXPECT_TRUE(SHGetSpecialFolderPath(nullptr, path, folder.id, FALSE));
    EXPECT_EQ(std::wstring(path), folder.path);
  }
}

TEST(SimDevice, AFolderTheDeviceLacksFailsAndLeavesTheBuffer) {
  TestDevice device;
  WriteHost(device.StateFolder() + "/device.ini", "[Folders]\r\nWindows=\\Windows\r\n");
  std::string error;
  ASSERT_TRUE(SimOpenDevice(device.StateFolder(), "TovianRefresh", &error)) << error;
  // The single space is a mark: it must survive both failing calls, the one for a folder the
  // profile does not list and the one for an unknown id.
  wchar_t path[260] = L" ";
  EXPECT_FALSE(SHGetSpecialFolderPath(nullptr, path, CSIDL_MYVIDEO, FALSE));
  EXPECT_FALSE(SHGetSpecialFolderPath(nullptr, path, 12345, FALSE));
  EXPECT_EQ(std::wstring(path), L" ");
  EXPECT_EQ(GetModuleFileNameW(nullptr, path, 260), 0u);  // no [Program] TovianRefresh
  device.SetSetting("Fail", "GetCursorPos", "1");
  POINT point;
  EXPECT_FALSE(GetCursorPos(&point));
}

TEST(SimDevice, MessageBoxesAndPausesGoToTheTrace) {
  TestDevice device;
  EXPECT_EQ(MessageBoxW(nullptr, L"Missing parameters !", L"Orvalink Error", MB_OK), IDOK);
  Sleep(600);
  // A null caption is traced as an empty quoted text and the flags in decimal, 0x30 as 48. The
  // quote, backslash and line feed are escaped, so each call stays one line of the trace.
  MessageBoxW(nullptr, L"a\"b\\c\nd", nullptr, 0x30);
  EXPECT_EQ(device.Trace(),
            "message-box \"Missing parameters !\" \"Orvalink Error\" 0\n"
            "sleep 600\n"
            "message-box \"a\\\"b\\\\c\\nd\" \"\" 48\n");
}

TEST(SimTrace, QuotesTextsOnOneLine) {
  EXPECT_EQ(TraceQuote(std::string("plain")), "\"plain\"");
  // Control characters without a short escape become \x and two hex digits. Text beyond ASCII is
  // not escaped but written as UTF-8, as the wide e-acute below shows.
  EXPECT_EQ(TraceQuote(std::string("tab\there\r\x01")), "\"tab\\there\\r\\x01\"");
  EXPECT_EQ(TraceQuote(static_cast<const wchar_t*>(nullptr)), "\"\"");
  EXPECT_EQ(TraceQuote(L"\u00e9"), "\"\xC3\xA9\"");
  EXPECT_EQ(TraceHex(0x1f), "0x1f");
}

TEST(SimRect, FollowsWin32Semantics) {
  RECT r;
  ASSERT_TRUE(SetRect(&r, 10, 20, 30, 40));
  // Left and top belong to the rectangle, right and bottom do not: x runs from 10 to 29 and y from
  // 20 to 39.
  EXPECT_TRUE(PtInRect(&r, POINT{10, 20}));
  EXPECT_TRUE(PtInRect(&r, POINT{29, 39}));
  EXPECT_FALSE(PtInRect(&r, POINT{30, 39}));
  EXPECT_FALSE(PtInRect(&r, POINT{29, 40}));
  EXPECT_FALSE(PtInRect(&r, POINT{9, 25}));
  RECT empty, flipped;
  SetRect(&empty, 5, 5, 5, 50);
  SetRect(&flipped, 50, 50, 40, 60);
  EXPECT_TRUE(IsRectEmpty(&empty));
  EXPECT_TRUE(IsRectEmpty(&flipped));
  EXPECT_FALSE(IsRectEmpty(&r));
  EXPECT_FALSE(PtInRect(&empty, POINT{5, 5}));
  RECT u;
  EXPECT_TRUE(UnionRect(&u, &r, &empty));  // an empty rectangle adds nothing
  EXPECT_EQ(u.left, 10);
  EXPECT_EQ(u.bottom, 40);
  RECT other;
  SetRect(&other, -5, 30, 15, 100);
  // Each side is the outer one of the two: left min(10, -5), top min(20, 30), right max(30, 15),
  // bottom max(40, 100).
  EXPECT_TRUE(UnionRect(&u, &r, &other));
  EXPECT_EQ(u.left, -5);
  EXPECT_EQ(u.top, 20);
  EXPECT_EQ(u.right, 30);
  EXPECT_EQ(u.bottom, 100);
  // Two empty rectangles give FALSE and a cleared result. The left side was -5 until now, so the 0
  // below proves that u was overwritten.
  EXPECT_FALSE(UnionRect(&u, &empty, &flipped));
  EXPECT_TRUE(IsRectEmpty(&u));
  EXPECT_EQ(u.left, 0);
}

}  // namespace
