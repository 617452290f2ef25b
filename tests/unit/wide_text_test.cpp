#include "platform/common/wide_text.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace {

TEST(CopyText, CutsToTheCapacityAndTerminates) {
  wchar_t buffer[4] = {L'x', L'x', L'x', L'x'};
  CopyText(buffer, 4, L"abcdef");
  EXPECT_EQ(std::wstring(buffer), L"abc");
  CopyText(buffer, 4, nullptr);
  EXPECT_EQ(std::wstring(buffer), L"");
  CopyText(buffer, 1, L"abc");
  EXPECT_EQ(buffer[0], 0);
}

TEST(AppendText, AppendsWhatFits) {
  wchar_t buffer[6] = L"ab";
  AppendText(buffer, 6, L"cdefg");
  EXPECT_EQ(std::wstring(buffer), L"abcde");
  AppendText(buffer, 6, L"z");
  EXPECT_EQ(std::wstring(buffer), L"abcde");
}

TEST(FormatText, FormatsWideTextsAndNumbersAndCuts) {
  wchar_t buffer[16];
  EXPECT_EQ(FormatText(buffer, 16, L"%dx%d", 480, 800), 7u);
  EXPECT_EQ(std::wstring(buffer), L"480x800");
  EXPECT_EQ(FormatText(buffer, 16, L"%ls%ls_%ls.dat", L"\\P\\", L"Notes", L"480x800"), 15u);
  EXPECT_EQ(std::wstring(buffer), L"\\P\\Notes_480x80");
  std::wstring longText(100000, L'y');
  EXPECT_EQ(FormatText(buffer, 4, L"%ls", longText.c_str()), 3u);
  EXPECT_EQ(std::wstring(buffer), L"yyy");
}

TEST(WideToLong, ReadsLikeTheRunTime) {
  struct Case {
    const wchar_t* text;
    long value;
  } cases[] = {{L"42", 42},        {L"  -17x", -17}, {L"+5", 5},
               {L"abc", 0},        {L"", 0},         {L"\t9 9", 9},
               {L"99999999999", INT32_MAX},          {L"-99999999999", INT32_MIN},
               {L"- 5", 0},        {L"\u00A0\u3000 12", 12}, {L"\u200B12", 0}};
  for (const Case& c : cases) EXPECT_EQ(WideToLong(c.text), c.value) << std::wstring(c.text).size();
  EXPECT_EQ(WideToLong(nullptr), 0);
}

TEST(ContainsText, IsCaseSensitive) {
  EXPECT_TRUE(ContainsText(L"x#GOTOy", L"#GOTO"));
  EXPECT_FALSE(ContainsText(L"x#gotoy", L"#GOTO"));
  EXPECT_FALSE(ContainsText(L"#GOT", L"#GOTO"));
  EXPECT_TRUE(ContainsText(L"abc", L""));
  EXPECT_FALSE(ContainsText(nullptr, L"a"));
}

TEST(EqualNoCase, RaisesOnlyAsciiLetters) {
  EXPECT_TRUE(EqualNoCase(L"Offsets", L"OFFSETS"));
  EXPECT_FALSE(EqualNoCase(L"Offset", L"Offsets"));
  EXPECT_FALSE(EqualNoCase(L"\u00e9", L"\u00c9"));
  EXPECT_TRUE(EqualNoCase(nullptr, L""));
}

}  // namespace
