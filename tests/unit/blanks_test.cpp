// The one classification of blanks, the same on both builds.
#include "platform/common/blanks.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#if defined(_WIN32)
#include <cwctype>
#endif

namespace {

// The characters the Windows C run time's iswspace calls space.
const std::set<unsigned> kBlanks = {0x09,   0x0A,   0x0B,   0x0C,   0x0D,   0x20,   0xA0,
                                    0x1680, 0x2000, 0x2001, 0x2002, 0x2003, 0x2004, 0x2005,
                                    0x2006, 0x2007, 0x2008, 0x2009, 0x200A, 0x2028, 0x2029,
                                    0x202F, 0x205F, 0x3000};

TEST(IsBlank, ExactlyTheBlanksOfTheWindowsRunTime) {
  for (unsigned u = 0; u <= 0xFFFF; ++u) {
    EXPECT_EQ(IsBlank(wchar_t(u)), kBlanks.count(u) == 1) << std::hex << u;
  }
}

#if defined(_WIN32)
// The table above is what the run time itself answers.
TEST(IsBlank, AgreesWithTheRunTimesOwnClassification) {
  for (unsigned u = 0; u <= 0xFFFF; ++u) {
    EXPECT_EQ(IsBlank(wchar_t(u)), iswspace(wint_t(u)) != 0) << std::hex << u;
  }
}
#endif

TEST(TrimBlanks, RemovesAsciiBlanksAtBothEndsOnly) {
  struct Case {
    std::string text, trimmed;
  } cases[] = {
      {" \t a b \r\n", "a b"},
      {"\v\fx\v", "x"},
      {"   ", ""},
      {"", ""},
      {"\xC2\xA0x\xC2\xA0", "\xC2\xA0x\xC2\xA0"},  // a UTF-8 no-break space is not cut in half
      {"\xE3\x80\x80", "\xE3\x80\x80"},
  };
  for (const Case& c : cases) EXPECT_EQ(TrimBlanks(c.text), c.trimmed) << c.text;
}

}  // namespace
