// Finding the code pages of the layout reader by the names a declaration
// gives them.
#include "layoutcache/code_pages.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(CodePages, AreFoundByTheirNamesInAnyLetterCase) {
  const struct {
    const char* name;
    int number;
  } found[] = {{"windows-1252", 1252}, {"WINDOWS-1250", 1250}, {"Windows-1258", 1258},
               {"iso-8859-1", 28591},  {"ISO-8859-9", 28599},  {"us-ascii", 20127}};
  for (const auto& c : found) {
    const CodePage* page = FindCodePage(c.name, std::strlen(c.name));
    ASSERT_NE(page, nullptr) << c.name;
    EXPECT_EQ(page->number, c.number) << c.name;
  }
  for (const char* name : {"latin1", "cp1252", "ibm437", "ISO-8859-10", "windows-125", "windows-12520",
                           "UTF-8", "ISO_8859-1", ""}) {
    EXPECT_EQ(FindCodePage(name, std::strlen(name)), nullptr) << name;
  }
  const std::string prefix = "windows-1252x";
  EXPECT_NE(FindCodePage(prefix.data(), 12), nullptr);  // the length counts, not a terminator
}

}  // namespace
