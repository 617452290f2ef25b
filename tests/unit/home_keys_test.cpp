// The panel and page key paths under the home screen's key.
#include "homescreen/home_keys.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const std::wstring kHome = L"Software\\Microsoft\\CHome";

TEST(HomeKeys, PanelAndPageKeysHoldNamesWholeUpTo255Characters) {
  struct Case {
    std::wstring panel;
    std::wstring page;
  };
  const Case cases[] = {
      {L"Notes", L"Page1"},
      {std::wstring(150, L'N'), std::wstring(110, L'p')},  // past 256 together
      {std::wstring(255, L'N'), std::wstring(255, L'p')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.panel.size());
    EXPECT_EQ(std::wstring(PanelKeyPath(c.panel.c_str()).text), kHome + L"\\" + c.panel);
    EXPECT_EQ(std::wstring(PageKeyPath(c.panel.c_str(), c.page.c_str()).text),
              kHome + L"\\" + c.panel + L"\\" + c.page);
  }
}

// Longer names are cut each to 255 characters, so a page key keeps its page.
TEST(HomeKeys, LongerNamesAreCutEachOnItsOwn) {
  const std::wstring panel(300, L'N');
  const std::wstring page(300, L'p');
  EXPECT_EQ(std::wstring(PageKeyPath(panel.c_str(), page.c_str()).text),
            kHome + L"\\" + std::wstring(255, L'N') + L"\\" + std::wstring(255, L'p'));
}

}  // namespace
