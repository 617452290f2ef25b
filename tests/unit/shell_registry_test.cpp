// The shell registry helpers, the same expectations on both builds.
#include "platform/platform.h"
#include "tests/support/test_device.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Exercises RegistrySetString, RegistryGetString and RegistrySetDWORD through the HRESULTs they
// return and the buffers they fill. The tests share this one key, so each writes the values it
// needs under names of its own, and "Absent" must stay unwritten.
const wchar_t kKey[] = L"Software\\OrvaTest\\ShellRegistry";

class ShellRegistry : public testing::Test {
 protected:
  // Registers the parent, since creating kKey can create OrvaTest as well.
  ShellRegistry() { device_.ForgetKeyAfterwards(L"HKCU\\Software\\OrvaTest"); }
  TestDevice device_;
};

TEST_F(ShellRegistry, StringsRoundTripAndReplace) {
  ASSERT_EQ(RegistrySetString(HKEY_CURRENT_USER, kKey, L"Page", L"Page1"), S_OK);
  ASSERT_EQ(RegistrySetString(HKEY_CURRENT_USER, kKey, L"Page", L"P\u00e9ge 2"), S_OK);
  wchar_t text[255];
  ASSERT_EQ(RegistryGetString(HKEY_CURRENT_USER, kKey, L"Page", text, 255), S_OK);
  EXPECT_EQ(std::wstring(text), L"P\u00e9ge 2");
}

TEST_F(ShellRegistry, CapacityCountsCharactersWithTheTerminator) {
  std::wstring value(254, L'x');
  ASSERT_EQ(RegistrySetString(HKEY_CURRENT_USER, kKey, L"Long", value.c_str()), S_OK);
  wchar_t text[255];
  ASSERT_EQ(RegistryGetString(HKEY_CURRENT_USER, kKey, L"Long", text, 255), S_OK);
  EXPECT_EQ(std::wstring(text), value);
  // 254 characters need room for 255 with the terminator. One less fails and empties the buffer,
  // which still held the full text, instead of cutting it short.
  EXPECT_TRUE(FAILED(RegistryGetString(HKEY_CURRENT_USER, kKey, L"Long", text, 254)));
  EXPECT_EQ(text[0], 0);
}

TEST_F(ShellRegistry, DwordsAreWrittenIntoAnOpenKeyAndAreNoStrings) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                            &key, nullptr),
            ERROR_SUCCESS);
  // A null subkey writes into the open key itself.
  EXPECT_EQ(RegistrySetDWORD(key, nullptr, L"Vendor", 230), S_OK);
  DWORD value = 0, size = sizeof value, type = 0;
  EXPECT_EQ(RegQueryValueExW(key, L"Vendor", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size),
            ERROR_SUCCESS);
  RegCloseKey(key);
  EXPECT_EQ(type, DWORD(REG_DWORD));
  EXPECT_EQ(value, 230u);
  // Filled beforehand, so the empty text below shows that the failed read cleared it.
  wchar_t text[16] = L"left";
  EXPECT_TRUE(FAILED(RegistryGetString(HKEY_CURRENT_USER, kKey, L"Vendor", text, 16)));
  EXPECT_EQ(text[0], 0);
}

TEST_F(ShellRegistry, MissingKeysAndValuesFail) {
  wchar_t text[16];
  EXPECT_TRUE(FAILED(RegistryGetString(HKEY_CURRENT_USER, L"Software\\OrvaTest\\Nowhere", L"x", text, 16)));
  // Makes sure the key exists, so the next failure comes from the missing value alone.
  ASSERT_EQ(RegistrySetString(HKEY_CURRENT_USER, kKey, L"Present", L"1"), S_OK);
  EXPECT_TRUE(FAILED(RegistryGetString(HKEY_CURRENT_USER, kKey, L"Absent", text, 16)));
}

}  // namespace
