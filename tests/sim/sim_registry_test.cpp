#include "platform/platform.h"
#include "platform/sim/sim_device_state.h"
#include "tests/support/test_device.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::string Profile(const TestDevice& device) {
  std::ifstream in(device.StateFolder() + "/registry.reg", std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void SetProfile(const TestDevice& device, const std::string& text) {
  std::ofstream out(device.StateFolder() + "/registry.reg", std::ios::binary | std::ios::trunc);
  out << text;
}

const std::string kHead = "Windows Registry Editor Version 5.00\r\n\r\n";

TEST(SimRegistry, WritesADwordThroughTheShellHelperCreatingTheKey) {
  TestDevice device;
  HKEY key = nullptr;
  DWORD disposition = 0;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Qor", 0, nullptr, REG_OPTION_NON_VOLATILE,
                            KEY_ALL_ACCESS, nullptr, &key, &disposition),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, DWORD(REG_CREATED_NEW_KEY));
  EXPECT_EQ(RegistrySetDWORD(key, nullptr, L"Orvalink", 230), S_OK);
  EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
  EXPECT_EQ(Profile(device), kHead + "[HKEY_CURRENT_USER\\Software\\Qor]\r\n\"Orvalink\"=dword:000000e6\r\n\r\n");
  EXPECT_EQ(device.Trace(),
            "reg-create HKCU\\Software\\Qor\n"
            "reg-write HKCU\\Software\\Qor \"Orvalink\" REG_DWORD 230\n");
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, L"software\\QOR", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                            &key, &disposition),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, DWORD(REG_OPENED_EXISTING_KEY));
  RegCloseKey(key);
}

TEST(SimRegistry, ReadsStringsWithTheirCapacityInCharacters) {
  TestDevice device;
  SetProfile(device, kHead + "[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\CHome]\r\n\"CPRFile\"=\"Layout\"\r\n"
                             "\"Height\"=dword:00000010\r\n");
  wchar_t text[7] = L"zzzzzz";
  EXPECT_EQ(RegistryGetString(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\chome", L"cprfile", text, 7), S_OK);
  EXPECT_EQ(std::wstring(text), L"Layout");
  EXPECT_TRUE(FAILED(RegistryGetString(HKEY_LOCAL_MACHINE, L"Software\\Microsoft\\CHome", L"CPRFile", text, 6)));
  EXPECT_TRUE(FAILED(RegistryGetString(HKEY_LOCAL_MACHINE, L"Software\\Microsoft\\CHome", L"Height", text, 7)));
  EXPECT_TRUE(FAILED(RegistryGetString(HKEY_LOCAL_MACHINE, L"Software\\Microsoft\\CHome", L"None", text, 7)));
  EXPECT_TRUE(FAILED(RegistryGetString(HKEY_LOCAL_MACHINE, L"Software\\Nowhere", L"CPRFile", text, 7)));
  EXPECT_EQ(device.Trace(), "");
}

TEST(SimRegistry, QueryGivesSizesAndMoreDataAsWindowsDoes) {
  TestDevice device;
  SetProfile(device, kHead + "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Today\\Items\\\"Windows-Standard\"]\r\n"
                             "\"Enabled\"=dword:00000005\r\n\"Name\"=\"ab\"\r\n");
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Today\\Items\\\"Windows-Standard\"", 0,
                          0x2001F, &key),
            ERROR_SUCCESS);
  DWORD type = 0, size = 0;
  EXPECT_EQ(RegQueryValueExW(key, L"Name", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, DWORD(REG_SZ));
  EXPECT_EQ(size, 6u);  // UTF-16LE with terminator
  BYTE small[4];
  size = sizeof small;
  EXPECT_EQ(RegQueryValueExW(key, L"Name", nullptr, &type, small, &size), LSTATUS(ERROR_MORE_DATA));
  EXPECT_EQ(size, 6u);
  DWORD enabled = 0;
  size = sizeof enabled;
  EXPECT_EQ(RegQueryValueExW(key, L"Enabled", nullptr, &type, reinterpret_cast<BYTE*>(&enabled), &size),
            ERROR_SUCCESS);
  EXPECT_EQ(type, DWORD(REG_DWORD));
  EXPECT_EQ(enabled, 5u);
  EXPECT_EQ(RegQueryValueExW(key, L"Missing", nullptr, &type, nullptr, &size), ERROR_FILE_NOT_FOUND);
  DWORD zero = 0;
  EXPECT_EQ(RegSetValueExW(key, L"Enabled", 0, REG_DWORD, reinterpret_cast<BYTE*>(&zero), 4), ERROR_SUCCESS);
  EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
  EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);
  EXPECT_EQ(device.Trace(),
            "reg-write HKLM\\SOFTWARE\\Microsoft\\Today\\Items\\\"Windows-Standard\" \"Enabled\" REG_DWORD 0\n");
  EXPECT_NE(Profile(device).find("\"Enabled\"=dword:00000000\r\n\"Name\"=\"ab\""), std::string::npos);
}

TEST(SimRegistry, MissingKeysFailAndAReadOnlyKeyRefusesWrites) {
  TestDevice device;
  HKEY key = nullptr;
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Nowhere", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"\\Software", 0, KEY_READ, &key), 161);
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"Software\\A\\B", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                            &key, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(key);
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Software\\A", 0, KEY_READ, &key), ERROR_SUCCESS);
  DWORD one = 1;
  EXPECT_EQ(RegSetValueExW(key, L"x", 0, REG_DWORD, reinterpret_cast<BYTE*>(&one), 4), ERROR_ACCESS_DENIED);
  RegCloseKey(key);
}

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
  EXPECT_EQ(text[0], 0);
}

TEST(SimRegistry, InjectedFailuresFailTheCallsAndChangeNothing) {
  TestDevice device;
  device.SetSetting("Fail", "RegSetValueExW", "1");
  EXPECT_TRUE(FAILED(RegistrySetDWORD(HKEY_CURRENT_USER, L"Software\\Qor", L"Orvalink", 230)));
  EXPECT_EQ(device.Trace(), "reg-create HKCU\\Software\\Qor\n");
  device.SetSetting("Fail", "RegSetValueExW", "0");
  device.SetSetting("Fail", "RegCreateKeyExW", "1");
  EXPECT_TRUE(FAILED(RegistrySetDWORD(HKEY_CURRENT_USER, L"Software\\Other", L"x", 1)));
  device.SetSetting("Fail", "RegOpenKeyExW", "1");
  HKEY key = nullptr;
  EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Qor", 0, KEY_READ, &key), ERROR_ACCESS_DENIED);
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
  EXPECT_EQ(errors.find("registry.reg:4: "), errors.rfind("registry.reg:4: ")) << "reported once: " << errors;
  EXPECT_EQ(Profile(device), broken);
  EXPECT_EQ(device.Trace(), "");
}

TEST(SimRegistry, AMissingProfileIsAnEmptyRegistry) {
  TestDevice device;
  std::remove((device.StateFolder() + "/registry.reg").c_str());
  wchar_t text[8];
  EXPECT_TRUE(FAILED(RegistryGetString(HKEY_CURRENT_USER, L"Software\\Qor", L"x", text, 8)));
  EXPECT_EQ(RegistrySetString(HKEY_CURRENT_USER, L"Software\\Qor", L"x", L"y"), S_OK);
  EXPECT_EQ(Profile(device), kHead + "[HKEY_CURRENT_USER\\Software\\Qor]\r\n\"x\"=\"y\"\r\n\r\n");
}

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
        ok = RegistrySetDWORD(HKEY_CURRENT_USER, L"Software\\Race", name.c_str(), DWORD(i)) == S_OK && ok;
      }
      _exit(ok ? 0 : 1);
    }
    children.push_back(pid);
  }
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
      DWORD value = 99, size = 4;
      EXPECT_EQ(RegQueryValueExW(key, name.c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size),
                ERROR_SUCCESS);
      EXPECT_EQ(value, DWORD(i));
    }
  }
  RegCloseKey(key);
}

}  // namespace
