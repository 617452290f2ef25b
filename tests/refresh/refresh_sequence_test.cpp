// The options of TovianRefresh: case-sensitive substrings of the command line.
#include "refreshtool/refresh_options.h"

#include <gtest/gtest.h>

namespace {

struct OptionsCase {
  const wchar_t* commandLine;
  bool fast;
  bool noHibernate;
  bool refreshSettings;
};

const OptionsCase kCases[] = {
    {L"", false, false, false},
    {L"-fast", true, false, false},
    {L"-nohibernate", false, true, false},
    {L"-refreshSettings", false, false, true},
    {L"-fast -nohibernate", true, true, false},
    {L"-refreshSettings -nohibernate -fast", true, true, true},
    {L"-fastest", true, false, false},          // a longer word beginning with the option
    {L"x-fastx", true, false, false},           // anywhere in the text, no word bounds
    {L"-nohibernate-fast", true, true, false},  // no separator needed
    {L"-FAST", false, false, false},            // letter case counts
    {L"-Fast -NoHibernate -refreshsettings", false, false, false},
    {L"fast nohibernate refreshSettings", false, false, false},  // the dash belongs to the option
    {L"-fas t", false, false, false},
};

TEST(RefreshOptions, AreCaseSensitiveSubstringsOfTheCommandLine) {
  for (const OptionsCase& c : kCases) {
    const RefreshOptions options = ParseRefreshOptions(c.commandLine);
    EXPECT_EQ(options.fast, c.fast) << testing::PrintToString(c.commandLine);
    EXPECT_EQ(options.noHibernate, c.noHibernate) << testing::PrintToString(c.commandLine);
    EXPECT_EQ(options.refreshSettings, c.refreshSettings) << testing::PrintToString(c.commandLine);
  }
}

TEST(RefreshOptions, NullCommandLineHasNone) {
  const RefreshOptions options = ParseRefreshOptions(nullptr);
  EXPECT_FALSE(options.fast);
  EXPECT_FALSE(options.noHibernate);
  EXPECT_FALSE(options.refreshSettings);
}

}  // namespace
