// The registry helper against the device's registry (the simulated one on the
// host, the real one under Wine). Each test works under its own key below
// HKCU\Software\OrvalinkTest, which the device deletes afterwards.
#include "settings/registry_helper.h"

#include "tests/support/test_device.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#if !defined(_WIN32)
#include "platform/sim/sim_registry.h"
#endif

namespace {

// Tests RegistryHelper by arranging and checking values with direct registry calls, so the
// helper's reads and writes are not judged only by each other. The fixture derives a key path from
// the running test's name and registers it for removal before the test writes to it. ReadString
// returns a pointer to text the helper overwrites on its next read, so results are compared at
// once or copied into a std::wstring. Forced failures and the count of open keys exist only on the
// simulated device.
const std::wstring kBase = L"Software\\OrvalinkTest\\";

// Raw registry access for arranging and checking, bypassing the helper.
void SetRaw(const std::wstring& path, const wchar_t* name, DWORD type, const std::vector<BYTE>& data) {
  HKEY key = nullptr;
  // Creates missing parent keys too. A failed ASSERT leaves only this function, not the calling
  // test.
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                            KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  // An EXPECT, so that the key is still closed when the write fails. The size is in bytes and
  // includes a string's terminator.
  EXPECT_EQ(RegSetValueExW(key, name, 0, type, data.data(), static_cast<DWORD>(data.size())),
            ERROR_SUCCESS);
  RegCloseKey(key);
}

// Low byte first, with a two-byte terminator: "P3" gives 50 00 33 00 00 00 in hex. Only the low 16
// bits of a unit are kept, so where wchar_t is wider the text must stay within single UTF-16
// units.
std::vector<BYTE> Utf16Bytes(const std::wstring& text) {
  std::vector<BYTE> bytes;
  for (wchar_t unit : text) {
    bytes.push_back(static_cast<BYTE>(unit & 0xFF));
    bytes.push_back(static_cast<BYTE>((unit >> 8) & 0xFF));
  }
  bytes.push_back(0);
  bytes.push_back(0);
  return bytes;
}

void SetRawString(const std::wstring& path, const wchar_t* name, const std::wstring& text) {
  SetRaw(path, name, REG_SZ, Utf16Bytes(text));
}

void SetRawDword(const std::wstring& path, const wchar_t* name, DWORD number) {
  // Least significant byte first, as the registry stores REG_DWORD: 7 becomes 7, 0, 0, 0.
  SetRaw(path, name, REG_DWORD,
         {BYTE(number), BYTE(number >> 8), BYTE(number >> 16), BYTE(number >> 24)});
}

// A missing key and a missing value both leave found false; type and data count only when it is
// true.
struct RawValue {
  bool found = false;
  DWORD type = REG_NONE;
  std::vector<BYTE> data;
};

RawValue GetRaw(const std::wstring& path, const wchar_t* name) {
  RawValue value;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return value;
  DWORD size = 0;
  // The first query has no buffer and only learns the size in bytes; the second fetches the data
  // into a buffer of that size.
  if (RegQueryValueExW(key, name, nullptr, &value.type, nullptr, &size) == ERROR_SUCCESS) {
    value.data.resize(size);
    value.found =
        RegQueryValueExW(key, name, nullptr, &value.type, value.data.data(), &size) == ERROR_SUCCESS;
    value.data.resize(size);
  }
  RegCloseKey(key);
  return value;
}

// Any failure to open counts as absent, not only a missing key.
bool KeyExists(const std::wstring& path) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

// One test's private key, forgotten by the device afterwards.
class RegistryHelperTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    path_ = kBase + L"Helper" + std::wstring(name.begin(), name.end());
    // Registered before the test body runs, so a test that stops at a failed ASSERT is covered
    // too. The root is spelled out here because path_ leaves it off.
    device_.ForgetKeyAfterwards(L"HKCU\\" + path_);
  }
  // Every key the helper opens is closed again (on the phone an open key
  // lasts until the process ends); the simulated device counts them.
  void TearDown() override {
#if !defined(_WIN32)
    // Checked while helper_ still exists, so its calls must have closed their keys themselves
    // rather than leave that to its destructor.
    EXPECT_EQ(SimOpenRegistryKeys(), 0) << "registry keys left open";
#endif
  }
  const wchar_t* Path() const { return path_.c_str(); }

  // Declared before helper_, so it is destroyed after it.
  TestDevice device_;
  RegistryHelper helper_;
  std::wstring path_;
};

TEST_F(RegistryHelperTest, ReadsStringsUpTo254Characters) {
  struct Case {
    size_t length;
    size_t expected;  // 0: read as the empty text
  };
  // Too long a value reads as empty, not cut short. The 255 case directly follows a successful
  // read of 254, so it also shows that the earlier result is cleared.
  const Case cases[] = {{0, 0}, {1, 1}, {100, 100}, {254, 254}, {255, 0}, {600, 0}};
  for (const Case& c : cases) {
    const std::wstring text(c.length, L'r');
    SetRawString(path_, L"Text", text);
    EXPECT_EQ(std::wstring(helper_.ReadString(HKEY_CURRENT_USER, Path(), L"Text")),
              std::wstring(c.expected, L'r'))
        << "length " << c.length;
  }
}

TEST_F(RegistryHelperTest, LongReadsTakeValuesWholeUpTo32767Characters) {
  struct Case {
    size_t length;
    size_t expected;  // 0: read as the empty text
  };
  // 32767 characters come back whole, and one more gives the empty text even though the read
  // before it filled the result.
  const Case cases[] = {{0, 0}, {254, 254}, {255, 255}, {5000, 5000}, {32767, 32767}, {32768, 0}};
  for (const Case& c : cases) {
    const std::wstring text(c.length, L'm');
    SetRawString(path_, L"Markup", text);
    EXPECT_EQ(std::wstring(helper_.ReadLongString(HKEY_CURRENT_USER, Path(), L"Markup")),
              std::wstring(c.expected, L'm'))
        << "length " << c.length;
    // The ordinary read keeps its own bound and its own result text.
    EXPECT_EQ(std::wstring(helper_.ReadString(HKEY_CURRENT_USER, Path(), L"Markup")),
              std::wstring(c.length <= 254 ? c.length : 0, L'm'))
        << "length " << c.length;
  }
  EXPECT_STREQ(helper_.ReadLongString(HKEY_CURRENT_USER, (path_ + L"\\Missing").c_str(), L"Markup"), L"");
}

TEST_F(RegistryHelperTest, MissingKeyReadsEmptyAfterAnEarlierValue) {
  SetRawString(path_, L"Skin", L"Blue");
  // Fills the result first; without an earlier text, the empty one below would prove nothing about
  // clearing.
  ASSERT_STREQ(helper_.ReadString(HKEY_CURRENT_USER, Path(), L"Skin"), L"Blue");
  EXPECT_STREQ(helper_.ReadString(HKEY_CURRENT_USER, (path_ + L"\\Missing").c_str(), L"Skin"), L"");
}

TEST_F(RegistryHelperTest, MissingOrNonStringValueReadsEmpty) {
  SetRawString(path_, L"Skin", L"Blue");
  SetRawDword(path_, L"Number", 7);
  ASSERT_STREQ(helper_.ReadString(HKEY_CURRENT_USER, Path(), L"Skin"), L"Blue");
  EXPECT_STREQ(helper_.ReadString(HKEY_CURRENT_USER, Path(), L"Absent"), L"");
  // Fills the result again, so the REG_DWORD case also starts from a text that must vanish.
  ASSERT_STREQ(helper_.ReadString(HKEY_CURRENT_USER, Path(), L"Skin"), L"Blue");
  EXPECT_STREQ(helper_.ReadString(HKEY_CURRENT_USER, Path(), L"Number"), L"");
}

TEST_F(RegistryHelperTest, NextReadOverwritesTheResult) {
  SetRawString(path_, L"A", L"first");
  SetRawString(path_, L"B", L"second");
  const wchar_t* first = helper_.ReadString(HKEY_CURRENT_USER, Path(), L"A");
  EXPECT_STREQ(first, L"first");
  RegistryHelper other;
  other.ReadString(HKEY_CURRENT_USER, Path(), L"B");
  EXPECT_STREQ(first, L"first");  // another helper has its own result text
  const wchar_t* second = helper_.ReadString(HKEY_CURRENT_USER, Path(), L"B");
  // Compares addresses, not texts: the same buffer is reused, so a caller must copy a text it
  // needs beyond the next ReadString.
  EXPECT_EQ(first, second);
  EXPECT_STREQ(first, L"second");
}

TEST_F(RegistryHelperTest, WriteStringCreatesTheKeyThenReplacesTheValue) {
  ASSERT_FALSE(KeyExists(path_));
  EXPECT_TRUE(helper_.WriteString(HKEY_CURRENT_USER, Path(), L"OrvalinkPage", L"Page2"));
  RawValue written = GetRaw(path_, L"OrvalinkPage");
  ASSERT_TRUE(written.found);
  EXPECT_EQ(written.type, static_cast<DWORD>(REG_SZ));
  EXPECT_EQ(written.data, Utf16Bytes(L"Page2"));

  // Shorter than "Page2", 6 bytes instead of 12, so the exact comparison would show any remains of
  // the old value.
  EXPECT_TRUE(helper_.WriteString(HKEY_CURRENT_USER, Path(), L"OrvalinkPage", L"P3"));
  EXPECT_EQ(GetRaw(path_, L"OrvalinkPage").data, Utf16Bytes(L"P3"));
  EXPECT_STREQ(helper_.ReadString(HKEY_CURRENT_USER, Path(), L"OrvalinkPage"), L"P3");
}

TEST_F(RegistryHelperTest, WriteDwordWritesA32BitNumber) {
  EXPECT_TRUE(helper_.WriteDword(HKEY_CURRENT_USER, Path(), L"Orvalink", 230));
  RawValue written = GetRaw(path_, L"Orvalink");
  ASSERT_TRUE(written.found);
  EXPECT_EQ(written.type, static_cast<DWORD>(REG_DWORD));
  EXPECT_EQ(written.data, (std::vector<BYTE>{230, 0, 0, 0}));
  EXPECT_TRUE(helper_.WriteDword(HKEY_CURRENT_USER, Path(), L"Orvalink", 0xFFFFFFFFu));
  EXPECT_EQ(GetRaw(path_, L"Orvalink").data, (std::vector<BYTE>{255, 255, 255, 255}));
}

#if !defined(_WIN32)
// The simulated device fails the platform calls on request; the helper
// reduces each failure to the empty text or false.
TEST_F(RegistryHelperTest, FailedPlatformCallsGiveEmptyTextOrFalse) {
  SetRawString(path_, L"Skin", L"Blue");
  struct Case {
    const char* call;
    bool readEmpty;
    bool writeFails;
  };
  // Reads depend on open and query, writes on create and set. With RegOpenKeyExW failing, "Skin"
  // reads empty yet both writes succeed.
  const Case cases[] = {{"RegOpenKeyExW", true, false},
                        {"RegQueryValueExW", true, false},
                        {"RegCreateKeyExW", false, true},
                        {"RegSetValueExW", false, true}};
  for (const Case& c : cases) {
    // Value names carry the call's name, as in "S_RegSetValueExW" and "D_RegSetValueExW", so a
    // value stored in an earlier round cannot pass for this one's.
    const std::wstring text = L"S_" + std::wstring(c.call, c.call + std::string(c.call).size());
    const std::wstring number = L"D_" + text.substr(2);
    device_.SetSetting("Fail", c.call, "1");
    EXPECT_EQ(std::wstring(helper_.ReadString(HKEY_CURRENT_USER, Path(), L"Skin")),
              c.readEmpty ? L"" : L"Blue")
        << c.call;
    EXPECT_EQ(helper_.WriteString(HKEY_CURRENT_USER, Path(), text.c_str(), L"x"), !c.writeFails)
        << c.call;
    EXPECT_EQ(helper_.WriteDword(HKEY_CURRENT_USER, Path(), number.c_str(), 1), !c.writeFails)
        << c.call;
    // Must come before GetRaw, which uses the same open and query calls and would fail with them.
    device_.SetSetting("Fail", c.call, "0");
    // The registry must agree with the returned result: false means nothing was stored.
    EXPECT_EQ(GetRaw(path_, text.c_str()).found, !c.writeFails) << c.call;
    EXPECT_EQ(GetRaw(path_, number.c_str()).found, !c.writeFails) << c.call;
  }
}
#endif

}  // namespace
