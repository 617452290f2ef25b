// Cutting the command line into arguments.
#include "tapdispatch/command_line.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <string>
#include <vector>

namespace {

// Checks how a command line becomes program arguments. SplitCommandLine is compared with a table
// of whole word lists, and a failing case prints its command line through Show. ArgumentVector
// puts the program path before those words and is read through Count and Vector; its tests cover
// the null slot after the last argument, empty and null inputs, writing into the texts, and the
// cut of long ones.
struct SplitCase {
  const wchar_t* commandLine;
  std::vector<std::wstring> words;
};

std::string Show(const wchar_t* text) {
  std::string shown;
  for (const wchar_t* p = text; p != nullptr && *p != L'\0'; ++p) {
    // Anything from 0x80 up becomes a question mark, so U+00A0 and U+3000 look alike in a failure
    // message.
    shown += *p < 0x80 ? static_cast<char>(*p) : '?';
  }
  return shown;
}

TEST(SplitCommandLine, WordsOfCommandLines) {
  const SplitCase cases[] = {
      {L"Notes Page1", {L"Notes", L"Page1"}},
      {L"\"My Panel\" Page1", {L"My Panel", L"Page1"}},
      {L"ab\"c d\"e", {L"abc de"}},
      {L"#GOTO Right Weather \"\"", {L"#GOTO", L"Right", L"Weather", L""}},
      {L"  a\t\tb \r\n c\v\fd  ", {L"a", L"b", L"c", L"d"}},
      {L"\"unclosed  runs\tto the end", {L"unclosed  runs\tto the end"}},
      {L"a\"\"b \"\"\"\"", {L"ab", L""}},
      {L"C:\\dir\\ \"a\\\" b", {L"C:\\dir\\", L"a\\", L"b"}},  // backslash is ordinary
      {L"Notes:big mode:1 -x", {L"Notes:big", L"mode:1", L"-x"}},
      {L"", {}},
      {L" \t ", {}},
      // The Unicode spaces of the Windows run time separate words too...
      {L"Notes\u00A0Page1", {L"Notes", L"Page1"}},
      {L"\u3000a\u2028b\u205F\u1680c\u2000\u200Ad\u202F", {L"a", L"b", L"c", L"d"}},
      {L"\"x\u00A0y\"\u3000z", {L"x\u00A0y", L"z"}},  // but not inside quotes
      // ...while these stay inside a word.
      {L"a\u0085b c\u200Bd e\uFEFFf g\u180Eh", {L"a\u0085b", L"c\u200Bd", L"e\uFEFFf", L"g\u180Eh"}},
  };
  for (const SplitCase& c : cases) {
    EXPECT_EQ(SplitCommandLine(c.commandLine), c.words) << Show(c.commandLine);
  }
  EXPECT_TRUE(SplitCommandLine(nullptr).empty());
}

TEST(ArgumentVector, ProgramPathWordsAndNullSlot) {
  ArgumentVector arguments(L"\\Program Files\\Orvalink\\Orvalink.exe", L"\"My Panel\" Page1");
  ASSERT_EQ(arguments.Count(), 3);
  wchar_t** v = arguments.Vector();
  EXPECT_STREQ(v[0], L"\\Program Files\\Orvalink\\Orvalink.exe");
  EXPECT_STREQ(v[1], L"My Panel");
  EXPECT_STREQ(v[2], L"Page1");
  EXPECT_EQ(v[3], nullptr);
}

TEST(ArgumentVector, NoWordsGiveCountOne) {
  ArgumentVector arguments(L"\\a.exe", L"");
  EXPECT_EQ(arguments.Count(), 1);
  EXPECT_EQ(arguments.Vector()[1], nullptr);
  // A null program path still takes slot 0, as an empty text, so a reader of the vector finds a
  // string there.
  ArgumentVector nothing(nullptr, nullptr);
  ASSERT_EQ(nothing.Count(), 1);
  EXPECT_STREQ(nothing.Vector()[0], L"");
}

TEST(ArgumentVector, TextsAreWritableInPlace) {
  ArgumentVector arguments(L"\\a.exe", L"Notes:big Page1");
  wchar_t** v = arguments.Vector();
  // Index 5 is the colon of "Notes:big". Fetching the vector again must show the cut text, and the
  // next argument must be untouched.
  v[1][5] = L'\0';
  EXPECT_STREQ(arguments.Vector()[1], L"Notes");
  EXPECT_STREQ(arguments.Vector()[2], L"Page1");
}

TEST(ArgumentVector, OverLongArgumentsAreCutTo255Characters) {
  const std::wstring longWord(300, L'w');
  // The quoted word is 45 characters too long and the second just fits. A count of 4 shows that
  // the cut-off rest does not become an argument of its own.
  const std::wstring line = L"\"" + longWord + L"\" " + std::wstring(255, L'x') + L" end";
  ArgumentVector arguments(std::wstring(400, L'p').c_str(), line.c_str());
  ASSERT_EQ(arguments.Count(), 4);
  wchar_t** v = arguments.Vector();
  EXPECT_EQ(std::wstring(v[0]), std::wstring(255, L'p'));
  EXPECT_EQ(std::wstring(v[1]), std::wstring(255, L'w'));
  EXPECT_EQ(std::wstring(v[2]), std::wstring(255, L'x'));
  EXPECT_STREQ(v[3], L"end");
}

}  // namespace
