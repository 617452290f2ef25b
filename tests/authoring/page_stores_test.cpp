// The stores the taps command reads once for a page and lends to each tap.
#include "tools/author/page_stores.h"

#include "tapdispatch/invocation_context.h"
#include "tapdispatch/tap_resolution.h"
#include "tapdispatch/tap_store_loading.h"
#include "tests/support/test_device.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const std::wstring kFileA = L"\\Program Files\\Orvalink\\A.ini";
const std::wstring kFileB = L"\\Program Files\\Orvalink\\B.ini";

class PageStoresTest : public ::testing::Test {
 protected:
  void TearDown() override { ResetInvocationContext(); }

  // One run: the loader installed, the stores taken back at its end.
  bool Ask(IniFile& store, const std::wstring& path) { return LoadTapStore(store, CallPath(path).c_str()); }
  static std::wstring Value(IniFile& store) { return store.GetString(L"S", L"k", L"(none)"); }

  TestDevice device_;
  PageStores stores_;
  IniFile tapStore_;
};

TEST_F(PageStoresTest, EachRunGetsTheFileReadOnceAndGivesItBack) {
  device_.WriteFile(kFileA, "[S]\r\nk=a\r\n");
  for (int run = 0; run < 3; ++run) {
    {
      const PageStores::Lending lending(&stores_);
      ASSERT_TRUE(Ask(tapStore_, kFileA));
      EXPECT_EQ(Value(tapStore_), L"a") << "run " << run;
      EXPECT_EQ(std::wstring(tapStore_.FilePath()), CallPath(kFileA));
    }
    EXPECT_TRUE(tapStore_.Entries().empty()) << "run " << run << ": the store stays lent";
  }
  EXPECT_EQ(stores_.Reads(), 1);
  // Without a lending the tap reads the file itself.
  ASSERT_TRUE(Ask(tapStore_, kFileA));
  EXPECT_EQ(Value(tapStore_), L"a");
  EXPECT_EQ(stores_.Reads(), 1);
}

TEST_F(PageStoresTest, AChangedFileIsReadAgain) {
  device_.WriteFile(kFileA, "[S]\r\nk=a\r\n");
  {
    const PageStores::Lending lending(&stores_);
    ASSERT_TRUE(Ask(tapStore_, kFileA));
  }
  device_.WriteFile(kFileA, "[S]\r\nk=changed\r\n");
  const PageStores::Lending lending(&stores_);
  ASSERT_TRUE(Ask(tapStore_, kFileA));
  EXPECT_EQ(Value(tapStore_), L"changed");
  EXPECT_EQ(stores_.Reads(), 2);
}

// A tap loads the skin's definition file and then the program folder's into
// one store: the first goes back to its shelf, not lost and not mixed up.
TEST_F(PageStoresTest, TwoFilesInTurnIntoOneStoreKeepTheirOwnTexts) {
  device_.WriteFile(kFileA, "[S]\r\nk=a\r\n");
  device_.WriteFile(kFileB, "[S]\r\nk=b\r\n");
  for (int run = 0; run < 2; ++run) {
    const PageStores::Lending lending(&stores_);
    ASSERT_TRUE(Ask(tapStore_, kFileA));
    EXPECT_EQ(Value(tapStore_), L"a") << "run " << run;
    ASSERT_TRUE(Ask(tapStore_, kFileB));
    EXPECT_EQ(Value(tapStore_), L"b") << "run " << run;
  }
  EXPECT_EQ(stores_.Reads(), 2);
}

TEST_F(PageStoresTest, OneFileIntoTwoStoresOfARunGivesEachTheText) {
  device_.WriteFile(kFileA, "[S]\r\nk=a\r\n");
  IniFile other;
  const PageStores::Lending lending(&stores_);
  ASSERT_TRUE(Ask(tapStore_, kFileA));
  ASSERT_TRUE(Ask(other, kFileA));
  EXPECT_EQ(Value(tapStore_), L"a");
  EXPECT_EQ(Value(other), L"a");
}

TEST_F(PageStoresTest, AMissingFileIsTheTapsOwnFailedReadUntilItAppears) {
  {
    const PageStores::Lending lending(&stores_);
    EXPECT_FALSE(Ask(tapStore_, kFileA));
    EXPECT_TRUE(tapStore_.Entries().empty());
    EXPECT_EQ(std::wstring(tapStore_.FilePath()), CallPath(kFileA));
  }
  device_.WriteFile(kFileA, "[S]\r\nk=a\r\n");
  const PageStores::Lending lending(&stores_);
  ASSERT_TRUE(Ask(tapStore_, kFileA));
  EXPECT_EQ(Value(tapStore_), L"a");
  EXPECT_EQ(stores_.Reads(), 1);
}

// The tap itself asks for its files through the loader: a second tap of the
// page reads none, and resolves as the first did.
TEST_F(PageStoresTest, ASecondTapOfThePageReadsNoFile) {
  device_.ForgetKeyAfterwards(L"HKLM\\Software\\Microsoft\\CHome\\LentNotes");
  device_.WriteFile(L"\\Program Files\\Orvalink\\LentNotes_480x800.dat",
                    "[Titanium]\r\ntitanium=1\r\npluginheight=140\r\n\r\n[LentNotes]\r\nMail=10,150,100,60\r\n");
  device_.WriteFile(L"\\Program Files\\LentNotes\\LentNotes.orv", "[Page1]\r\nMail=\\Windows\\pmail.exe\r\n");
  std::wstring results[2];
  for (std::wstring& result : results) {
    ResetInvocationContext();
    CopyText(gContext.programFolder, kFolderCapacity, CallPath(L"\\Program Files\\Orvalink\\").c_str());
    CopyText(gContext.programFilesFolder, kFolderCapacity, CallPath(L"\\Program Files").c_str());
    gContext.screenHeight = 800;
    CopyText(gContext.resolutionTag, kResolutionTagCapacity, L"480x800");
    CopyText(gContext.panelName, kTextCapacity, L"LentNotes");
    CopyText(gContext.pageName, kTextCapacity, L"Page1");
    ASSERT_TRUE(gContext.registry.WriteString(HKEY_LOCAL_MACHINE, L"Software\\Microsoft\\CHome\\LentNotes\\Page1",
                                              L"Mail", L"mail.png"));
    gContext.stylus = POINT{50, 500};
    TapResult tap = {};
    const PageStores::Lending lending(&stores_);
    ASSERT_TRUE(ResolveTap(tap));
    result = std::wstring(tap.hotspotId) + L" " + tap.actionText;
  }
  EXPECT_EQ(results[0], L"Mail \\Windows\\pmail.exe");
  EXPECT_EQ(results[1], results[0]);
  EXPECT_EQ(stores_.Reads(), 2);  // the cache and the definition file
}

}  // namespace
