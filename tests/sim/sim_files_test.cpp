/*
 * Checks the device's file calls against real host files below the state folder's fs directory. A
 * device path is turned into a host path by SimMapPath, which ignores letter case and resolves
 * dots, and the tests look at the result through the mapped path, the file's contents or the
 * trace. Refusals matter as much as successes: a refused call must return its failure value and
 * leave existing files alone. TestDevice supplies the folder tree and must exist before any of
 * these calls.
 */
#include "platform/platform.h"
#include "platform/common/text_decode.h"
#include "platform/sim/sim_device_state.h"
#include "tests/support/test_device.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>

namespace {

// Reads the time through the device's own calls, as a program would. A failed open is recorded and
// gives a zero time; ASSERT cannot be used here because it needs a function that returns void.
FILETIME LastWrite(const wchar_t* path) {
  FILETIME time = {0, 0};
  HANDLE file = CreateFileW(path, GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  EXPECT_NE(file, INVALID_HANDLE_VALUE);
  if (file == INVALID_HANDLE_VALUE) return time;
  EXPECT_TRUE(GetFileTime(file, nullptr, nullptr, &time));
  EXPECT_TRUE(CloseHandle(file));
  return time;
}

// Sets the time on the host file behind a device path, so the path may be in any letter case. A
// failed ASSERT leaves only this helper, and the calling test goes on.
void SetModified(const TestDevice& device, const std::wstring& path, time_t seconds, long nanoseconds) {
  std::string host;
  ASSERT_TRUE(SimMapPath(path.c_str(), &host));
  // utimensat takes the access time first and the modification time second; both get the same
  // value.
  struct timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
  ASSERT_EQ(utimensat(AT_FDCWD, host.c_str(), times, 0), 0);
  (void)device;
}

TEST(SimFiles, FileTimesAreTheHostTimesIn100NanosecondUnitsSince1601) {
  TestDevice device;
  device.WriteFile(L"\\Windows\\Layout_480x800.cpr", "<x/>");
  SetModified(device, L"\\Windows\\Layout_480x800.cpr", 1700000000, 123456789);
  FILETIME time = LastWrite(L"\\WINDOWS\\layout_480X800.CPR");
  // The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
  uint64_t ticks = uint64_t(time.dwHighDateTime) << 32 | time.dwLowDateTime;
  // 11644473600 is the number of seconds from 1601 to 1970. The 123456789 nanoseconds give 1234567
  // whole units of 100, and the remaining 89 are dropped.
  EXPECT_EQ(ticks, (1700000000ull + 11644473600ull) * 10000000ull + 1234567ull);
}

TEST(SimFiles, CompareFileTimeOrdersBySubsecondParts) {
  TestDevice device;
  device.WriteFile(L"\\Windows\\a.cpr", "a");
  device.WriteFile(L"\\Windows\\b.dat", "b");
  // 100 and 200 nanoseconds are one and two units, the smallest difference a FILETIME can show.
  // Whole seconds alone would make the two files equal.
  SetModified(device, L"\\Windows\\a.cpr", 1700000000, 100);
  SetModified(device, L"\\Windows\\b.dat", 1700000000, 200);
  FILETIME a = LastWrite(L"\\Windows\\a.cpr"), b = LastWrite(L"\\Windows\\b.dat");
  EXPECT_EQ(CompareFileTime(&a, &b), -1);
  EXPECT_EQ(CompareFileTime(&b, &a), 1);
  EXPECT_EQ(CompareFileTime(&a, &a), 0);
  // The first field of FILETIME is the low half, so high is 2^32 and low is 2^32 - 1. Comparing
  // the low halves first would give the wrong order.
  FILETIME high = {0, 1}, low = {0xFFFFFFFFu, 0};
  EXPECT_EQ(CompareFileTime(&high, &low), 1);
}

TEST(SimFiles, CreateFileOpensOnlyExistingFilesForReading) {
  TestDevice device;
  device.WriteFile(L"\\Windows\\a.cpr", "a");
  // The cases cover a missing file, a folder, a path that climbs above the root, write access and
  // a creating mode. For the last two the file itself exists, so the refusal comes from the
  // request alone.
  struct Case {
    const wchar_t* path;
    DWORD access;
    DWORD creation;
  } refused[] = {{L"\\Windows\\missing.cpr", GENERIC_READ, OPEN_EXISTING},
                 {L"\\Windows", GENERIC_READ, OPEN_EXISTING},
                 {L"\\Windows\\..\\..\\device.ini", GENERIC_READ, OPEN_EXISTING},
                 {L"\\Windows\\a.cpr", GENERIC_WRITE, OPEN_EXISTING},
                 {L"\\Windows\\a.cpr", GENERIC_READ, CREATE_ALWAYS},
                 {L"", GENERIC_READ, OPEN_EXISTING}};
  for (const Case& c : refused) {
    EXPECT_EQ(CreateFileW(c.path, c.access, 0, nullptr, c.creation, 0, nullptr), INVALID_HANDLE_VALUE)
        << EncodeUtf8(c.path);
  }
  FILETIME time;
  EXPECT_FALSE(GetFileTime(INVALID_HANDLE_VALUE, nullptr, nullptr, &time));
  EXPECT_FALSE(CloseHandle(INVALID_HANDLE_VALUE));
  // The file exists and the request is a plain read, so only the injected fault can explain this
  // failure.
  device.SetSetting("Fail", "CreateFileW", "1");
  EXPECT_EQ(CreateFileW(L"\\Windows\\a.cpr", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr),
            INVALID_HANDLE_VALUE);
}

// The phone's file system stores no name with a control character or one of
// < > : " | ? *: such a path names no file for any file call, even where the
// host folder could hold it.
TEST(SimFiles, NamesTheFileSystemCannotStoreNameNoFile) {
  TestDevice device;
  device.WriteFile(L"\\Windows\\ok.dat", "ok");
  // The tab is the sample for control characters. The host would accept these names, so "wb" and
  // "ab" would create files if the check were left to it.
  for (const wchar_t* name : {L"a*b", L"a?b", L"a<b", L"a>b", L"a|b", L"a\"b", L"a:b", L"a\tb"}) {
    const std::wstring path = std::wstring(L"\\Program Files\\Orvalink\\") + name + L"_480x800.dat";
    const std::string shown = EncodeUtf8(path);
    EXPECT_EQ(OpenDeviceFile(path.c_str(), "wb"), nullptr) << shown;
    EXPECT_EQ(OpenDeviceFile(path.c_str(), "ab"), nullptr) << shown;
    EXPECT_EQ(OpenDeviceFile(path.c_str(), "rb"), nullptr) << shown;
    EXPECT_EQ(CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE)
        << shown;
    // Here only the target name is bad. The source must survive the refused replace, which the
    // read after the loop confirms.
    EXPECT_FALSE(ReplaceDeviceFile(L"\\Windows\\ok.dat", path.c_str())) << shown;
    EXPECT_FALSE(RemoveDeviceFile(path.c_str())) << shown;
  }
  EXPECT_EQ(device.ReadFile(L"\\Windows\\ok.dat"), "ok");
  FILE* allowed = OpenDeviceFile(L"\\Program Files\\Orvalink\\CON.x_480x800.dat", "wb");
  EXPECT_NE(allowed, nullptr);  // CON is a device name on desktop Windows only
  if (allowed != nullptr) fclose(allowed);
}

TEST(SimFiles, DeviceFilesAreWrittenReplacedAndRemovedWithTrace) {
  TestDevice device;
  FILE* file = OpenDeviceFile(L"\\program files\\ORVALINK\\Notes_480x800.tmp", "wb");
  ASSERT_NE(file, nullptr);
  fputs("new\r\n", file);
  fclose(file);
  // The target exists already and is named below in another letter case. The replace must land on
  // this file and not put a second one beside it.
  device.WriteFile(L"\\Program Files\\Orvalink\\Notes_480x800.dat", "old");
  EXPECT_TRUE(ReplaceDeviceFile(L"\\Program Files\\Orvalink\\Notes_480x800.tmp",
                                L"\\Program Files\\Orvalink\\notes_480x800.DAT"));
  EXPECT_EQ(device.ReadFile(L"\\Program Files\\Orvalink\\Notes_480x800.dat"), "new\r\n");
  EXPECT_FALSE(device.FileExists(L"\\Program Files\\Orvalink\\Notes_480x800.tmp"));
  EXPECT_TRUE(RemoveDeviceFile(L"\\Program Files\\Orvalink\\Notes_480x800.dat"));
  EXPECT_FALSE(RemoveDeviceFile(L"\\Program Files\\Orvalink\\Notes_480x800.dat"));
  // Writes and replaces are traced with the path as the caller spelt it, a replace by its target.
  // The fixture's own WriteFile and both removals leave no line.
  EXPECT_EQ(device.Trace(),
            "file-write \"\\\\program files\\\\ORVALINK\\\\Notes_480x800.tmp\"\n"
            "file-write \"\\\\Program Files\\\\Orvalink\\\\notes_480x800.DAT\"\n");
}

TEST(SimFiles, DeviceFilesRefuseOtherModesFoldersAndInjectedFailures) {
  TestDevice device;
  device.WriteFile(L"\\Windows\\a.txt", "a");
  EXPECT_EQ(OpenDeviceFile(L"\\Windows\\a.txt", "r+"), nullptr);
  // On Linux fopen can open a folder for reading, so this refusal needs a check of its own. A
  // missing parent folder is not created for a write either.
  EXPECT_EQ(OpenDeviceFile(L"\\Windows", "rb"), nullptr);
  EXPECT_EQ(OpenDeviceFile(L"\\No Such Folder\\a.txt", "wb"), nullptr);
  EXPECT_FALSE(ReplaceDeviceFile(L"\\Windows\\a.txt", L"\\Windows"));
  EXPECT_FALSE(RemoveDeviceFile(L"\\Windows"));
  device.SetSetting("Fail", "OpenDeviceFile", "1");
  device.SetSetting("Fail", "ReplaceDeviceFile", "1");
  device.SetSetting("Fail", "RemoveDeviceFile", "1");
  EXPECT_EQ(OpenDeviceFile(L"\\Windows\\a.txt", "rb"), nullptr);
  EXPECT_FALSE(ReplaceDeviceFile(L"\\Windows\\a.txt", L"\\Windows\\b.txt"));
  EXPECT_FALSE(RemoveDeviceFile(L"\\Windows\\a.txt"));
  EXPECT_TRUE(device.FileExists(L"\\Windows\\a.txt"));
  // No refused call leaves a trace line, not even the failed "wb" above.
  EXPECT_EQ(device.Trace(), "");
}

TEST(SimMapPath, MatchesExistingNamesWithoutCaseAndKeepsNewParts) {
  TestDevice device;
  device.WriteFile(L"\\My Documents\\My Pictures\\\u00c9t\u00e9.png", "p");
  std::string fs = device.StateFolder() + "/fs";
  struct Case {
    const wchar_t* device;
    std::string host;
  } cases[] = {
      {L"\\", fs},
      {L"\\windows", fs + "/Windows"},
      {L"\\MY DOCUMENTS\\my pictures\\\u00e9T\u00c9.PNG", fs + "/My Documents/My Pictures/\xC3\x89t\xC3\xA9.png"},
      {L"\\Windows\\New Folder\\A.txt", fs + "/Windows/New Folder/A.txt"},
      {L"\\Windows\\\\.\\x/y", fs + "/Windows/x/y"},
      {L"Windows", fs + "/Windows"},
  };
  for (const Case& c : cases) {
    std::string host;
    EXPECT_TRUE(SimMapPath(c.device, &host)) << c.host;
    EXPECT_EQ(host, c.host);
  }
}

// ".." goes back one name, by the text as on Windows, and never above the
// device's root: nothing outside fs/ can be reached.
TEST(SimMapPath, ResolvesDotDotAsWindowsDoesWithoutLeavingTheDevice) {
  TestDevice device;
  device.WriteFile(L"\\Program Files\\Skins\\Notes.orv", "n");
  std::string fs = device.StateFolder() + "/fs";
  // In \a\b\..\..\..\Windows the first two ".." remove b and a, and the third finds nothing left
  // and is ignored. No Such Folder need not exist for its ".." to work, because names are dropped
  // from the text before the host is asked.
  struct Case {
    const wchar_t* device;
    std::string host;
  } cases[] = {
      {L"\\Program Files\\Orvalink\\..\\skins\\NOTES.orv", fs + "/Program Files/Skins/Notes.orv"},
      {L"\\Windows\\..\\Windows", fs + "/Windows"},
      {L"\\No Such Folder\\..\\windows", fs + "/Windows"},
      {L"\\a\\b\\..\\..\\..\\Windows\\.\\x", fs + "/Windows/x"},
      {L"..", fs},
      {L"\\..\\..\\device.ini", fs + "/device.ini"},
      {L"\\Windows\\...", fs + "/Windows/..."},  // only ".." itself goes back
  };
  for (const Case& c : cases) {
    std::string host;
    EXPECT_TRUE(SimMapPath(c.device, &host)) << c.host;
    EXPECT_EQ(host, c.host);
  }
  FILE* root = OpenDeviceFile(L"\\..\\trace.log", "wb");  // the device's own \trace.log
  ASSERT_NE(root, nullptr);
  fclose(root);
  EXPECT_TRUE(device.FileExists(L"\\trace.log"));
  EXPECT_EQ(device.Trace(), "file-write \"\\\\..\\\\trace.log\"\n");  // the state folder's trace, intact
  // This resolves to device.ini directly under fs, which the test never creates, so the open fails
  // instead of reaching the state folder.
  EXPECT_EQ(CreateFileW(L"\\Windows\\..\\..\\device.ini", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr),
            INVALID_HANDLE_VALUE);
}

TEST(SimMapPath, PrefersTheExactSpellingWhenTwoNamesDifferOnlyInCase) {
  TestDevice device;
  std::string fs = device.StateFolder() + "/fs";
  // Both files are made with host calls, since a device path for the second would be matched to
  // the first. The host's file system has to tell letter case apart.
  std::FILE* upper = std::fopen((fs + "/Windows/ABC").c_str(), "wb");
  std::FILE* lower = std::fopen((fs + "/Windows/abc").c_str(), "wb");
  ASSERT_TRUE(upper != nullptr && lower != nullptr);
  std::fclose(upper);
  std::fclose(lower);
  std::string host;
  ASSERT_TRUE(SimMapPath(L"\\Windows\\abc", &host));
  EXPECT_EQ(host, fs + "/Windows/abc");
  // Abc matches neither name exactly, so order decides: "B" is 0x42 and "b" is 0x62, which puts
  // ABC first. The answer then does not depend on the order in which the host lists the folder.
  ASSERT_TRUE(SimMapPath(L"\\Windows\\Abc", &host));
  EXPECT_EQ(host, fs + "/Windows/ABC");  // the first in byte order
}

}  // namespace
