/*
 * These tests drive the Win32 registry calls and the Registry* shell helpers against a simulated
 * device whose registry is the text file registry.reg in its state folder. Most of them make a
 * TestDevice, seed the file or let a call create it, then compare status codes, the exact bytes of
 * the file and the trace of writes. Several fork child processes, because separate runs share one
 * device only through its files. The later tests also cover registry.reg.snapshot, a prepared form
 * of the profile that may be read in its place when it matches the profile's bytes.
 */
#include "platform/platform.h"
#include "platform/sim/reg_snapshot.h"
#include "platform/sim/sim_device_state.h"
#include "platform/sim/whole_file.h"
#include "tests/support/test_device.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Opened in binary mode so that the \r\n line ends reach the comparisons unchanged. A file that
// cannot be opened gives an empty string and no failure here.
std::string Profile(const TestDevice& device) {
  std::ifstream in(device.StateFolder() + "/registry.reg", std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Replaces the file as every writer of a device does (a new file renamed
// over the old), so that a run that read the old one sees the change.
void SetProfile(const TestDevice& device, const std::string& text) {
  const std::string path = device.StateFolder() + "/registry.reg";
  {
    // The inner block closes the stream, which flushes the text, before the rename. Otherwise a
    // short file could be put in place.
    std::ofstream out(path + ".new", std::ios::binary | std::ios::trunc);
    out << text;
  }
  // A failed ASSERT returns from this helper only; the calling test is marked as failed but goes
  // on.
  ASSERT_EQ(std::rename((path + ".new").c_str(), path.c_str()), 0);
}

const std::string kHead = "Windows Registry Editor Version 5.00\r\n\r\n";

// The key is first created, then created again in other letter case. The disposition tells the two
// apart: new the first time, existing the second.
TEST(SimRegistry, WritesADwordThroughTheShellHelperCreatingTheKey) {
  TestDevice device;
  HKEY key = nullptr;
  DWORD disposition = 0;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Qor", 0, nullptr, REG_OPTION_NON_VOLATILE,
                            KEY_ALL_ACCESS, nullptr, &key, &disposition),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, DWORD(REG_CREATED_NEW_KEY));
  // With a null sub key the helper writes into the key that the handle stands for.
  EXPECT_EQ(RegistrySetDWORD(key, nullptr, L"Orvalink", 230), S_OK);
  EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
  // The file holds the value as eight hex digits, 230 being 14 * 16 + 6 = 0xe6, while the trace
  // below gives it in decimal.
  EXPECT_EQ(Profile(device), kHead + "[HKEY_CURRENT_USER\\Software\\Qor]\r\n\"Orvalink\"=dword:000000e6\r\n\r\n");
  EXPECT_EQ(device.Trace(),
            "reg-create HKCU\\Software\\Qor\n"
            "reg-write HKCU\\Software\\Qor \"Orvalink\" REG_DWORD 230\n");
  // Key names match without regard to letter case, so this opens the key made above and does not
  // add a second one.
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, L"software\\QOR", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                            &key, &disposition),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, DWORD(REG_OPENED_EXISTING_KEY));
  RegCloseKey(key);
}

// The helper's last argument counts characters including the terminator: "Layout" is 6 characters
// and needs 7. The reads also use other letter case than the file, for the key path as well as the
// value name.
TEST(SimRegistry, ReadsStringsWithTheirCapacityInCharacters) {
  TestDevice device;
  SetProfile(device, kHead + "[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\CHome]\r\n\"CPRFile\"=\"Layout\"\r\n"
                             "\"Height\"=dword:00000010\r\n");
  wchar_t text[7] = L"zzzzzz";
  EXPECT_EQ(RegistryGetString(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\chome", L"cprfile", text, 7), S_OK);
  EXPECT_EQ(std::wstring(text), L"Layout");
  // A capacity of 6 would hold the letters but not the terminator, so the call fails instead of
  // cutting the text.
  EXPECT_TRUE(FAILED(RegistryGetString(HKEY_LOCAL_MACHINE, L"Software\\Microsoft\\CHome", L"CPRFile", text, 6)));
  // The value exists but is a DWORD, and the string helper does not convert it.
  EXPECT_TRUE(FAILED(RegistryGetString(HKEY_LOCAL_MACHINE, L"Software\\Microsoft\\CHome", L"Height", text, 7)));
  EXPECT_TRUE(FAILED(RegistryGetString(HKEY_LOCAL_MACHINE, L"Software\\Microsoft\\CHome", L"None", text, 7)));
  EXPECT_TRUE(FAILED(RegistryGetString(HKEY_LOCAL_MACHINE, L"Software\\Nowhere", L"CPRFile", text, 7)));
  // Reads, whether they succeed or fail, add nothing to the trace.
  EXPECT_EQ(device.Trace(), "");
}

TEST(SimRegistry, QueryGivesSizesAndMoreDataAsWindowsDoes) {
  TestDevice device;
  // The last key name contains double quotes. They stand unescaped between the brackets, although
  // quotes inside a value's text are escaped.
  SetProfile(device, kHead + "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Today\\Items\\\"Windows-Standard\"]\r\n"
                             "\"Enabled\"=dword:00000005\r\n\"Name\"=\"ab\"\r\n");
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Today\\Items\\\"Windows-Standard\"", 0,
                          0x2001F, &key),
            ERROR_SUCCESS);
  DWORD type = 0, size = 0;
  // A null data pointer asks for the type and size alone. "ab" is two units plus a terminator, 3 *
  // 2 = 6 bytes.
  EXPECT_EQ(RegQueryValueExW(key, L"Name", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, DWORD(REG_SZ));
  EXPECT_EQ(size, 6u);  // UTF-16LE with terminator
  BYTE small[4];
  size = sizeof small;
  // Four bytes are too few for six. The call reports how many it needs through size, so a caller
  // can allocate that much and ask again.
  EXPECT_EQ(RegQueryValueExW(key, L"Name", nullptr, &type, small, &size), LSTATUS(ERROR_MORE_DATA));
  EXPECT_EQ(size, 6u);
  DWORD enabled = 0;
  // size is both input and output. It still holds 6 from the call before and must be set to the
  // real capacity of the buffer again.
  size = sizeof enabled;
  EXPECT_EQ(RegQueryValueExW(key, L"Enabled", nullptr, &type, reinterpret_cast<BYTE*>(&enabled), &size),
            ERROR_SUCCESS);
  EXPECT_EQ(type, DWORD(REG_DWORD));
  EXPECT_EQ(enabled, 5u);
  EXPECT_EQ(RegQueryValueExW(key, L"Missing", nullptr, &type, nullptr, &size), ERROR_FILE_NOT_FOUND);
  DWORD zero = 0;
  EXPECT_EQ(RegSetValueExW(key, L"Enabled", 0, REG_DWORD, reinterpret_cast<BYTE*>(&zero), 4), ERROR_SUCCESS);
  EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
  // The first close ends the handle's life, so closing it again is an error and not a silent
  // success.
  EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);
  EXPECT_EQ(device.Trace(),
            "reg-write HKLM\\SOFTWARE\\Microsoft\\Today\\Items\\\"Windows-Standard\" \"Enabled\" REG_DWORD 0\n");
  // The new value takes the place of the old one in the file: "Enabled" still comes before "Name".
  EXPECT_NE(Profile(device).find("\"Enabled\"=dword:00000000\r\n\"Name\"=\"ab\""), std::string::npos);
}

TEST(SimRegistry, MissingKeysFailAndAReadOnlyKeyRefusesWrites) {
  TestDevice device;
  HKEY key = nullptr;
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Nowhere", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
  // A path that starts with a backslash is refused with a different code from the one for a key
  // that does not exist.
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"\\Software", 0, KEY_READ, &key), 161);
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"Software\\A\\B", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                            &key, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(key);
  // Only Software\A\B was created by name. That Software\A opens shows that the missing parent
  // keys were made along with it.
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Software\\A", 0, KEY_READ, &key), ERROR_SUCCESS);
  DWORD one = 1;
  // The rights asked for when the handle was opened decide, not the key itself: this handle was
  // opened with KEY_READ and cannot write.
  EXPECT_EQ(RegSetValueExW(key, L"x", 0, REG_DWORD, reinterpret_cast<BYTE*>(&one), 4), ERROR_ACCESS_DENIED);
  RegCloseKey(key);
}

// The two writes spell the value name differently but mean one value. The file keeps the first
// spelling with the second text, while each trace line shows the name as its caller gave it. Only
// the first write creates the key, so there is one reg-create line.
TEST(SimRegistry, SetStringCreatesTheSubKeyAndReplacesTheValue) {
  TestDevice device;
  EXPECT_EQ(RegistrySetString(HKEY_LOCAL_MACHINE, L"Software\\Microsoft\\CHome\\Notes", L"OrvalinkPage", L"P\"1\\"),
            S_OK);
  EXPECT_EQ(RegistrySetString(HKEY_LOCAL_MACHINE, L"Software\\Microsoft\\CHome\\Notes", L"orvalinkpage", L"P2"),
            S_OK);
  wchar_t text[255];
  EXPECT_EQ(RegistryGetString(HKEY_LOCAL_MACHINE, L"Software\\Microsoft\\CHome\\Notes", L"OrvalinkPage", text, 255),
            S_OK);
  EXPECT_EQ(std::wstring(text), L"P2");
  EXPECT_EQ(device.Trace(),
            "reg-create HKLM\\Software\\Microsoft\\CHome\\Notes\n"
            "reg-write HKLM\\Software\\Microsoft\\CHome\\Notes \"OrvalinkPage\" REG_SZ \"P\\\"1\\\\\"\n"
            "reg-write HKLM\\Software\\Microsoft\\CHome\\Notes \"orvalinkpage\" REG_SZ \"P2\"\n");
  EXPECT_NE(Profile(device).find("\"OrvalinkPage\"=\"P2\""), std::string::npos);
}

// 254 characters and the terminator fill a buffer of 255 exactly. One character more needs 256 and
// the read fails.
TEST(SimRegistry, AValueOf254CharactersFitsCapacity255) {
  TestDevice device;
  std::wstring value(254, L'v');
  ASSERT_EQ(RegistrySetString(HKEY_CURRENT_USER, L"Software\\T", L"v", value.c_str()), S_OK);
  wchar_t text[255];
  EXPECT_EQ(RegistryGetString(HKEY_CURRENT_USER, L"Software\\T", L"v", text, 255), S_OK);
  EXPECT_EQ(std::wstring(text), value);
  value += L"w";
  ASSERT_EQ(RegistrySetString(HKEY_CURRENT_USER, L"Software\\T", L"v", value.c_str()), S_OK);
  EXPECT_TRUE(FAILED(RegistryGetString(HKEY_CURRENT_USER, L"Software\\T", L"v", text, 255)));
  // The failed read leaves an empty string, not the 254 characters that the earlier read put in
  // the buffer.
  EXPECT_EQ(text[0], 0);
}

// A setting of "1" under Fail makes the named call fail and "0" lifts that again. Only the failing
// call is without effect: what the helper did before it stays done.
TEST(SimRegistry, InjectedFailuresFailTheCallsAndChangeNothing) {
  TestDevice device;
  device.SetSetting("Fail", "RegSetValueExW", "1");
  EXPECT_TRUE(FAILED(RegistrySetDWORD(HKEY_CURRENT_USER, L"Software\\Qor", L"Orvalink", 230)));
  // The helper creates the key before it sets the value, so the key is there and traced, but no
  // write is.
  EXPECT_EQ(device.Trace(), "reg-create HKCU\\Software\\Qor\n");
  device.SetSetting("Fail", "RegSetValueExW", "0");
  device.SetSetting("Fail", "RegCreateKeyExW", "1");
  // Here the create step itself fails, so Software\Other must not appear in the file.
  EXPECT_TRUE(FAILED(RegistrySetDWORD(HKEY_CURRENT_USER, L"Software\\Other", L"x", 1)));
  device.SetSetting("Fail", "RegOpenKeyExW", "1");
  HKEY key = nullptr;
  // The key does exist; an injected failure of the open is reported as access denied, not as a
  // missing file.
  EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Qor", 0, KEY_READ, &key), ERROR_ACCESS_DENIED);
  // What remains is the key from the first helper call, without values.
  EXPECT_EQ(Profile(device), kHead + "[HKEY_CURRENT_USER\\Software\\Qor]\r\n\r\n");
}

TEST(SimRegistry, ABrokenProfileIsNeverRewrittenAndEveryCallFails) {
  TestDevice device;
  std::string broken = kHead + "[HKEY_CURRENT_USER\\Software\\Qor]\r\n\"Orvalink\"=dword:zz\r\n";
  SetProfile(device, broken);
  testing::internal::CaptureStderr();
  HKEY key = nullptr;
  EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Qor", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
  EXPECT_NE(RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Qor", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                            nullptr),
            ERROR_SUCCESS);
  EXPECT_TRUE(FAILED(RegistrySetDWORD(HKEY_CURRENT_USER, nullptr, L"Orvalink", 230)));
  std::string errors = testing::internal::GetCapturedStderr();
  EXPECT_NE(errors.find("registry.reg:4: "), std::string::npos) << errors;
  // When the first and the last occurrence are at the same place there is just one, although three
  // calls met the broken file.
  EXPECT_EQ(errors.find("registry.reg:4: "), errors.rfind("registry.reg:4: ")) << "reported once: " << errors;
  EXPECT_EQ(Profile(device), broken);
  EXPECT_EQ(device.Trace(), "");
}

TEST(SimRegistry, AMissingProfileIsAnEmptyRegistry) {
  TestDevice device;
  // The result is ignored on purpose: the test needs the file to be absent, whether or not the
  // device had made one.
  std::remove((device.StateFolder() + "/registry.reg").c_str());
  wchar_t text[8];
  EXPECT_TRUE(FAILED(RegistryGetString(HKEY_CURRENT_USER, L"Software\\Qor", L"x", text, 8)));
  EXPECT_EQ(RegistrySetString(HKEY_CURRENT_USER, L"Software\\Qor", L"x", L"y"), S_OK);
  EXPECT_EQ(Profile(device), kHead + "[HKEY_CURRENT_USER\\Software\\Qor]\r\n\"x\"=\"y\"\r\n\r\n");
}

// Eight processes write five values each under one key. Each write changes the whole file, so
// without exclusion between processes a writer would put back an old copy and drop another's
// values. All 40 must be there at the end.
TEST(SimRegistry, ParallelWritersLoseNoValue) {
  TestDevice device;
  const int kWriters = 8;
  std::vector<pid_t> children;
  for (int i = 0; i < kWriters; ++i) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      bool ok = true;
      for (int round = 0; round < 5; ++round) {
        std::wstring name = L"w" + std::to_wstring(i) + L"_" + std::to_wstring(round);
        // The call stands before "&& ok" so that it is still made after an earlier round has
        // failed.
        ok = RegistrySetDWORD(HKEY_CURRENT_USER, L"Software\\Race", name.c_str(), DWORD(i)) == S_OK && ok;
      }
      // _exit skips destructors and exit handlers. The child has a copy of the parent's TestDevice
      // and test state, and must not clean up or report for the parent.
      _exit(ok ? 0 : 1);
    }
    children.push_back(pid);
  }
  // All children must have ended before the values are checked, or a value could be missing merely
  // because it was not written yet.
  for (pid_t child : children) {
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Race", 0, KEY_READ, &key), ERROR_SUCCESS);
  for (int i = 0; i < kWriters; ++i) {
    for (int round = 0; round < 5; ++round) {
      std::wstring name = L"w" + std::to_wstring(i) + L"_" + std::to_wstring(round);
      // No writer stores 99, as their numbers run from 0 to 7, so a value left untouched cannot
      // pass for a right one.
      DWORD value = 99, size = 4;
      EXPECT_EQ(RegQueryValueExW(key, name.c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size),
                ERROR_SUCCESS);
      EXPECT_EQ(value, DWORD(i));
    }
  }
  RegCloseKey(key);
}

}  // namespace

namespace {

// A key path or value name that registry.reg cannot hold is refused by the
// call that would write it; the file stays readable and unchanged.
TEST(SimRegistry, NamesTheFileCannotHoldAreRefused) {
  TestDevice device;
  ASSERT_EQ(RegistrySetString(HKEY_CURRENT_USER, L"Software\\Qor", L"x", L"1"), S_OK);
  const std::string before = Profile(device);
  // A line break would split the line that holds the name. 0xD800 is half of a surrogate pair and
  // no character by itself, as is 0xDC00 in the value name further down.
  const std::wstring badPaths[] = {L"Software\\a\nb", L"Software\\a\rb", L"Software\\a\xD800"};
  for (const std::wstring& path : badPaths) {
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                              nullptr),
              161);
    EXPECT_TRUE(FAILED(RegistrySetString(HKEY_CURRENT_USER, path.c_str(), L"v", L"1")));
  }
  EXPECT_TRUE(FAILED(RegistrySetString(HKEY_CURRENT_USER, L"Software\\Qor", L"a\nb", L"1")));
  EXPECT_TRUE(FAILED(RegistrySetString(HKEY_CURRENT_USER, L"Software\\Qor", L"\xDC00", L"1")));
  EXPECT_EQ(Profile(device), before);
  // The refused calls add no trace lines; these two come from the write that set up the test.
  EXPECT_EQ(device.Trace(), "reg-create HKCU\\Software\\Qor\nreg-write HKCU\\Software\\Qor \"x\" REG_SZ \"1\"\n");
  wchar_t text[8];
  EXPECT_EQ(RegistryGetString(HKEY_CURRENT_USER, L"Software\\Qor", L"x", text, 8), S_OK);
}

// Trace lines stay one line: a key path with a control character is written
// in trace quoting, as texts are.
TEST(SimRegistry, TraceQuotesKeyPathsWithControlCharacters) {
  TestDevice device;
  ASSERT_EQ(RegistrySetString(HKEY_CURRENT_USER, L"Software\\a\tb\x01", L"v", L"1"), S_OK);
  // Once a path needs quoting, the whole of it is quoted and its backslashes are doubled, unlike
  // the plain form that other tests expect.
  EXPECT_EQ(device.Trace(),
            "reg-create \"HKCU\\\\Software\\\\a\\tb\\x01\"\n"
            "reg-write \"HKCU\\\\Software\\\\a\\tb\\x01\" \"v\" REG_SZ \"1\"\n");
}

// A change made to the file by another run is seen by the next call, and a
// write that changes nothing leaves the file as it is.
TEST(SimRegistry, SeesOtherRunsWritesAndSkipsWritesThatChangeNothing) {
  TestDevice device;
  ASSERT_EQ(RegistrySetDWORD(HKEY_CURRENT_USER, L"Software\\Qor", L"n", 1), S_OK);
  std::string path = device.StateFolder() + "/registry.reg";
  struct stat before;
  ASSERT_EQ(stat(path.c_str(), &before), 0);
  ASSERT_EQ(RegistrySetDWORD(HKEY_CURRENT_USER, L"Software\\Qor", L"n", 1), S_OK);
  struct stat after;
  ASSERT_EQ(stat(path.c_str(), &after), 0);
  // Writers replace the file by renaming a new one over it, which would give another inode. The
  // same inode shows that the second write left the file alone, though the trace still records the
  // call.
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  EXPECT_EQ(device.Trace(),
            "reg-create HKCU\\Software\\Qor\n"
            "reg-write HKCU\\Software\\Qor \"n\" REG_DWORD 1\n"
            "reg-write HKCU\\Software\\Qor \"n\" REG_DWORD 1\n");

  // The child writes 2 from its own memory, so the parent can learn of it only through the file.
  // _exit again keeps the child out of the rest of the test.
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) _exit(RegistrySetDWORD(HKEY_CURRENT_USER, L"Software\\Qor", L"n", 2) == S_OK ? 0 : 1);
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Qor", 0, KEY_READ, &key), ERROR_SUCCESS);
  DWORD value = 0, size = 4;
  EXPECT_EQ(RegQueryValueExW(key, L"n", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size), ERROR_SUCCESS);
  EXPECT_EQ(value, 2u);
  RegCloseKey(key);

  // Replaced by another writer with a file of the same size: still seen.
  std::string text = Profile(device);
  size_t at = text.find("dword:00000002");
  ASSERT_NE(at, std::string::npos);
  // Both texts are 14 characters, so the file keeps its size, and a check for changes that
  // compared sizes alone would miss this one.
  text.replace(at, 14, "dword:00000003");
  SetProfile(device, text);
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Qor", 0, KEY_READ, &key), ERROR_SUCCESS);
  EXPECT_EQ(RegQueryValueExW(key, L"n", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size), ERROR_SUCCESS);
  EXPECT_EQ(value, 3u);
  RegCloseKey(key);
}

// Temporary files that a killed writer left beside registry.reg are removed
// by the next write.
TEST(SimRegistry, StaleTemporaryFilesAreSwept) {
  TestDevice device;
  const std::string stale = device.StateFolder() + "/registry.reg.tmp.999999";
  {
    std::ofstream out(stale, std::ios::binary);
    out << "half a file";
  }
  // Any successful write will do; the temporary file belongs to no value that is written here.
  ASSERT_EQ(RegistrySetString(HKEY_CURRENT_USER, L"Software\\Qor", L"x", L"1"), S_OK);
  // access gives 0 for a file that exists, so any other result means that the stale file is gone.
  // The folder is then listed to check that this write left no temporary file of its own either.
  EXPECT_NE(access(stale.c_str(), F_OK), 0);
  DIR* dir = opendir(device.StateFolder().c_str());
  ASSERT_NE(dir, nullptr);
  while (dirent* entry = readdir(dir)) EXPECT_EQ(std::string(entry->d_name).find(".tmp."), std::string::npos);
  closedir(dir);
}

}  // namespace

namespace {

// String data without a terminator comes back from RegQueryValueExW as it is
// stored; reading it as a string gives its text, as on the device.
TEST(SimRegistry, StringsWithoutTerminatorReadAsStoredAndAsText) {
  TestDevice device;
  // Type 1 is REG_SZ. "a" holds the UTF-16LE units of "AB" without a terminator, and "odd" stops
  // in the middle of its second unit.
  SetProfile(device, kHead + "[HKEY_CURRENT_USER\\Software\\T]\r\n\"a\"=hex(1):41,00,42,00\r\n"
                             "\"odd\"=hex(1):41,00,42\r\n");
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\T", 0, KEY_READ, &key), ERROR_SUCCESS);
  BYTE data[8] = {};
  DWORD type = 0, size = sizeof data;
  EXPECT_EQ(RegQueryValueExW(key, L"a", nullptr, &type, data, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, DWORD(REG_SZ));
  // Exactly the four stored bytes come back; the query does not add a terminator, so its callers
  // must not count on one.
  EXPECT_EQ(size, 4u);
  RegCloseKey(key);
  wchar_t text[8];
  EXPECT_EQ(RegistryGetString(HKEY_CURRENT_USER, L"Software\\T", L"a", text, 8), S_OK);
  EXPECT_EQ(std::wstring(text), L"AB");
  EXPECT_EQ(RegistryGetString(HKEY_CURRENT_USER, L"Software\\T", L"odd", text, 8), S_OK);
  EXPECT_EQ(std::wstring(text), L"A");  // the half unit at the end is no character

  // Written by a program without a terminator: stored and returned so.
  const BYTE ab[] = {'a', 0, 'b', 0};
  // The key exists already. It is opened again because the handle above was opened for reading
  // only.
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\T", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                            nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(RegSetValueExW(key, L"w", 0, REG_SZ, ab, sizeof ab), ERROR_SUCCESS);
  // The earlier query set size to 4; it must be the capacity of data again before the next one.
  size = sizeof data;
  EXPECT_EQ(RegQueryValueExW(key, L"w", nullptr, &type, data, &size), ERROR_SUCCESS);
  EXPECT_EQ(size, 4u);
  RegCloseKey(key);
}

}  // namespace

namespace {

// The snapshot lies beside the profile in the state folder, which is where the next run looks for
// it.
std::string SnapshotPath(const TestDevice& device) { return device.StateFolder() + "/registry.reg.snapshot"; }

void WriteSnapshot(const TestDevice& device, const std::string& bytes) {
  std::ofstream out(SnapshotPath(device), std::ios::binary | std::ios::trunc);
  out << bytes;
}

// The snapshot of the document that text holds, made as if from the bytes
// of madeFrom.
std::string SnapshotOf(const std::string& text, const std::string& madeFrom) {
  // The document and the bytes it is said to come from are passed separately. A test can thus
  // build a snapshot that counts as current for one profile but answers with the values of
  // another.
  RegDocument doc;
  RegParseError error;
  EXPECT_TRUE(ParseRegBytes(reinterpret_cast<const unsigned char*>(text.data()), text.size(), &doc, &error));
  const WholeFileBytes bytes = RegSnapshot::Build(doc, madeFrom);
  return std::string(reinterpret_cast<const char*>(bytes.data.get()), bytes.size);
}

// The usual case, where the snapshot matches the profile it was parsed from.
std::string SnapshotOf(const std::string& profile) { return SnapshotOf(profile, profile); }

// The snapshot on disk, when it is the one of the profile on disk.
bool KeptSnapshotIsCurrent(const TestDevice& device, RegSnapshot* snapshot) {
  // The file must be readable within 2^24 bytes, and Load must then accept it for the profile's
  // present bytes. On success the caller's snapshot holds the loaded data and can be queried.
  WholeFileBytes kept;
  return ReadWholeFile(SnapshotPath(device), &kept, 1u << 24) && snapshot->Load(std::move(kept), Profile(device));
}

// n of HKCU\Software\Qor, or -1 when it cannot be read.
long ReadN() {
  // The key is opened anew for each read, so no handle from an earlier profile is involved.
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Qor", 0, KEY_READ, &key) != ERROR_SUCCESS) return -1;
  DWORD value = 0, size = 4;
  LSTATUS status = RegQueryValueExW(key, L"n", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size);
  RegCloseKey(key);
  return status == ERROR_SUCCESS ? long(value) : -1;
}

// The snapshot kept beside the profile is read instead of the profile only
// when it was made from exactly the profile's bytes. Otherwise the profile is
// read, or refused naming its line, and for a profile read its snapshot is
// kept for the next run.
TEST(SimRegistry, AKeptSnapshotIsReadOnlyForTheProfileItWasMadeFrom) {
  const std::string key = kHead + "[HKEY_CURRENT_USER\\Software\\Qor]\r\n";
  const std::string one = key + "\"n\"=dword:00000001\r\n", two = key + "\"n\"=dword:00000002\r\n";
  const std::string broken = key + "\"n\"=dword:0000000z\r\n";
  // Only this pairing can show which file was read: the profile one says 1, so an answer of 2 must
  // have come from the snapshot.
  const std::string forged = SnapshotOf(two, one);  // two's answers, as if made from one's bytes
  RegSnapshot snapshot;
  struct Case {
    const char* what;
    std::string profile, kept;
    long n;  // -1: the profile is refused
  } cases[] = {
      {"made from these bytes: read instead of the profile", one, forged, 2},
      {"made from other bytes of the same size", two, SnapshotOf(one), 2},
      {"written only in part", one, SnapshotOf(one).substr(0, SnapshotOf(one).size() - 8), 1},
      {"not a snapshot", one, "half a file", 1},
      {"of an earlier profile that is now broken", broken, SnapshotOf(one), -1},
  };
  // Each case has a device of its own, with both files in place before the first registry call on
  // it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestDevice device;
    SetProfile(device, c.profile);
    WriteSnapshot(device, c.kept);
    testing::internal::CaptureStderr();
    EXPECT_EQ(ReadN(), c.n);
    const std::string errors = testing::internal::GetCapturedStderr();
    if (c.n < 0) {
      EXPECT_NE(errors.find("registry.reg:4: "), std::string::npos) << errors;
      EXPECT_EQ(Profile(device), c.profile);
    } else {
      EXPECT_EQ(errors, "");
      // Whichever file was read, the snapshot left on disk must fit the profile. For the stale,
      // cut and unreadable ones this means that the read replaced them.
      EXPECT_TRUE(KeptSnapshotIsCurrent(device, &snapshot));
    }
  }
}

// A write keeps the snapshot of the profile it wrote, so that the next run
// need not read the profile.
TEST(SimRegistry, WritesKeepTheSnapshotOfWhatTheyWrote) {
  TestDevice device;
  ASSERT_EQ(RegistrySetDWORD(HKEY_CURRENT_USER, L"Software\\Qor", L"n", 7), S_OK);
  RegSnapshot snapshot;
  ASSERT_TRUE(KeptSnapshotIsCurrent(device, &snapshot));
  RegSnapshot::Value value;
  // The value was written as "n" and is looked up as "N": the snapshot ignores letter case as the
  // registry calls do.
  ASSERT_TRUE(snapshot.FindValue(L"HKEY_CURRENT_USER\\Software\\Qor", L"N", &value));
  EXPECT_EQ(value.type, DWORD(REG_DWORD));
  ASSERT_EQ(value.size, 4u);
  // The data is stored with the low byte first, so 7 is in the first of the four bytes.
  EXPECT_EQ(value.data[0], 7);
  ASSERT_EQ(RegistrySetString(HKEY_CURRENT_USER, L"Software\\Qor", L"s", L"text"), S_OK);
  // The second write changed the profile's bytes, so the snapshot checked above no longer fits and
  // a new one must have been kept.
  ASSERT_TRUE(KeptSnapshotIsCurrent(device, &snapshot));
  EXPECT_TRUE(snapshot.FindValue(L"HKEY_CURRENT_USER\\Software\\Qor", L"s", &value));
}

}  // namespace

namespace {

// Runs that read a new profile at the same time all find its values, while
// each of them may be writing its snapshot in place; the snapshot left is the
// new profile's.
TEST(SimRegistry, ParallelRunsReadingANewProfileAllReadIt) {
  TestDevice device;
  const int kRuns = 8;
  for (int round = 1; round <= 3; ++round) {
    // Seven zeros and the round's one digit make the eight digits of a dword; a round above 9
    // would need other padding.
    std::string text = kHead + "[HKEY_CURRENT_USER\\Software\\Qor]\r\n\"n\"=dword:0000000" +
                       std::to_string(round) + "\r\n[HKEY_CURRENT_USER\\Software\\Many]\r\n";
    // The values depend on the round: v1999 is 1999 in round 1 and 3998 in round 2. A run that was
    // answered from an earlier round's profile or snapshot therefore fails.
    for (int i = 0; i < 2000; ++i) text += "\"v" + std::to_string(i) + "\"=\"" + std::to_string(i * round) + "\"\r\n";
    SetProfile(device, text);
    std::vector<pid_t> runs;
    for (int run = 0; run < kRuns; ++run) {
      // The children start from the same new profile while the snapshot on disk is missing or
      // belongs to the round before. A half-written snapshot seen by one of them must be turned
      // down in favour of the profile.
      pid_t pid = fork();
      ASSERT_GE(pid, 0);
      if (pid == 0) {
        wchar_t value[16];
        bool ok = ReadN() == round &&
                  RegistryGetString(HKEY_CURRENT_USER, L"Software\\Many", L"v1999", value, 16) == S_OK &&
                  std::wstring(value) == std::to_wstring(1999 * round);
        _exit(ok ? 0 : 1);
      }
      runs.push_back(pid);
    }
    // The snapshot is checked after all runs have ended, since any of them may still be writing it
    // until then.
    for (pid_t run : runs) {
      int status = 0;
      waitpid(run, &status, 0);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "round " << round;
    }
    RegSnapshot snapshot;
    EXPECT_TRUE(KeptSnapshotIsCurrent(device, &snapshot)) << "round " << round;
  }
}

}  // namespace
