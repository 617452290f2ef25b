/*
 * Checks the wide text helpers: copying, appending, formatting and joining into fixed buffers, and
 * number conversion and comparison. In the buffer functions the capacity counts the terminator, so
 * a buffer of n holds at most n - 1 characters and longer text is cut, not refused. JoinText is
 * measured against FormatText, and DecimalText against std::to_wstring. Null texts are accepted in
 * several places and mostly act as empty ones, though FormatText writes "(null)".
 */
#include "platform/common/wide_text.h"

#include <gtest/gtest.h>

#include <cstdint>

#include <algorithm>
#include <climits>
#include <string>

namespace {

TEST(CopyText, CutsToTheCapacityAndTerminates) {
  wchar_t buffer[4] = {L'x', L'x', L'x', L'x'};
  // Capacity 4 leaves room for three characters, and capacity 1 for the terminator alone.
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
  // The buffer is full with five characters and its terminator, so a further append changes
  // nothing.
  AppendText(buffer, 6, L"z");
  EXPECT_EQ(std::wstring(buffer), L"abcde");
}

TEST(FormatText, FormatsWideTextsAndNumbersAndCuts) {
  wchar_t buffer[16];
  EXPECT_EQ(FormatText(buffer, 16, L"%dx%d", 480, 800), 7u);
  EXPECT_EQ(std::wstring(buffer), L"480x800");
  // The result is the length written, not the length wanted: the full text has 20 characters, and
  // 15 fit beside the terminator.
  EXPECT_EQ(FormatText(buffer, 16, L"%ls%ls_%ls.dat", L"\\P\\", L"Notes", L"480x800"), 15u);
  EXPECT_EQ(std::wstring(buffer), L"\\P\\Notes_480x80");
  std::wstring longText(100000, L'y');
  EXPECT_EQ(FormatText(buffer, 4, L"%ls", longText.c_str()), 3u);
  EXPECT_EQ(std::wstring(buffer), L"yyy");
}

// Joining is formatting "%ls%ls%ls" without the format: the same text and
// length at every capacity, the cut falling inside each part in turn.
TEST(JoinText, AsFormatTextOfTheSameTextsAtEveryCapacity) {
  const wchar_t* const parts[] = {L"\\Program Files\\", L"Notes", L"_480x800.dat"};
  // The parts have 15, 5 and 12 characters, 32 together. Capacities up to 15 cut the first part,
  // 17 to 20 the second, 22 to 32 the third, and from 33 on everything fits.
  for (size_t capacity = 1; capacity <= 40; ++capacity) {
    SCOPED_TRACE(capacity);
    wchar_t joined[40];
    wchar_t formatted[40];
    // Filling with x first means a missing terminator cannot be hidden by a zero that was already
    // there.
    std::fill(joined, joined + 40, L'x');
    const size_t length = JoinText(joined, capacity, {parts[0], parts[1], parts[2]});
    EXPECT_EQ(length, FormatText(formatted, capacity, L"%ls%ls%ls", parts[0], parts[1], parts[2]));
    EXPECT_EQ(std::wstring(joined), std::wstring(formatted));
    EXPECT_EQ(joined[length], 0);
  }
  wchar_t buffer[8];
  // Null and empty parts add nothing and do not end the list, so "cd" still follows "ab".
  EXPECT_EQ(JoinText(buffer, 8, {L"ab", nullptr, L"", L"cd"}), 4u);
  EXPECT_EQ(std::wstring(buffer), L"abcd");
  EXPECT_EQ(JoinText(buffer, 0, {L"ab"}), 0u);
}

// The formats the system uses are written without the C library; the
// results are those of swprintf, cut to the buffer.
TEST(FormatText, NumbersAndTextsAsTheRunTimeWritesThem) {
  wchar_t buffer[64];
  // All rows format into the same buffer. This works because a braced list is evaluated in order
  // and got copies the text before the next row overwrites it.
  const struct {
    size_t capacity;
    std::wstring got;
    std::wstring expected;
  } cases[] = {
      {64, (FormatText(buffer, 64, L"%d,%d,%d,%d", 0, -42, INT32_MAX, INT32_MIN), buffer),
       L"0,-42,2147483647,-2147483648"},
      {64, (FormatText(buffer, 64, L".%08x%08x%04x%ls", 0xABCu, 0xFFFFFFFFu, 0x1234Fu, L".tmp"), buffer),
       L".00000abcffffffff1234f.tmp"},
      {64, (FormatText(buffer, 64, L"U+%04X and 0x%02X", 0x1Fu, 0xABCu), buffer), L"U+001F and 0xABC"},
      {64, (FormatText(buffer, 64, L"[%5d|%05d|%3ls|%u%%]", -7, -7, L"ab", 4000000000u), buffer),
       L"[   -7|-0007| ab|4000000000%]"},
      {8, (FormatText(buffer, 8, L"%d-%d", 123456, 789), buffer), L"123456-"},
      {64, (FormatText(buffer, 64, L"%ls", static_cast<const wchar_t*>(nullptr)), buffer), L"(null)"},
      {64, (FormatText(buffer, 64, L"cell %lc [%3lc]", L'E', 0x00C4), buffer), L"cell E [  \u00C4]"},
      {64, (FormatText(buffer, 64, L"%5.1f%%", 2.26), buffer), L"  2.3%"},  // the C library's own
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.got, c.expected);
    EXPECT_LT(c.got.size(), c.capacity);
  }
}

TEST(DecimalText, WritesNumbersAsToWstringDoes) {
  // INT64_MIN has no positive counterpart in 64 bits, so writing it by negating the number would
  // overflow.
  for (long long number : {0LL, 7LL, -7LL, 1234567890123LL, static_cast<long long>(INT64_MIN), static_cast<long long>(INT64_MAX)}) {
    EXPECT_EQ(DecimalText(number), std::to_wstring(number));
  }
}

// Values beyond 32 bits stop at the INT32 limits, even where long is wider. A blank after the sign
// ends the number, so "- 5" gives 0. U+00A0 and U+3000 are skipped as blanks, but U+200B is not.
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
  // An empty search text is found in any text that is not null here.
  EXPECT_TRUE(ContainsText(L"abc", L""));
  EXPECT_FALSE(ContainsText(nullptr, L"a"));
}

// Letters outside ASCII compare exactly, so small and capital e with acute differ. A null text
// equals an empty one.
TEST(EqualNoCase, RaisesOnlyAsciiLetters) {
  EXPECT_TRUE(EqualNoCase(L"Offsets", L"OFFSETS"));
  EXPECT_FALSE(EqualNoCase(L"Offset", L"Offsets"));
  EXPECT_FALSE(EqualNoCase(L"\u00e9", L"\u00c9"));
  EXPECT_TRUE(EqualNoCase(nullptr, L""));
}

}  // namespace
