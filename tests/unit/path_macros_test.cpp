/*
 * Checks how %NAME% macros in a text are replaced by folder paths, and how ReplaceAll behaves on
 * its own. The fixture passes fixed folders and one result buffer to ExpandPathMacros, which
 * writes the text there and returns it. The last test passes a fetch callback instead, which fills
 * a folder buffer in the middle of the expansion, so it can count when and how often folders are
 * asked for.
 */
#include "settings/path_macros.h"

#include "platform/common/wide_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class PathMacrosTest : public ::testing::Test {
 protected:
  // Hides the global function of the same name, hence the "::" in the call. It leaves out the
  // fetch callback, so the folders are used as given.
  const wchar_t* ExpandPathMacros(const wchar_t* text) {
    const PathMacroFolders folders{programFilesFolder, L"\\Windows", L"\\My Documents\\My Music",
                                   L" ",  // the shell had no My Video folder
                                   L"\\My Documents\\My Pictures"};
    return ::ExpandPathMacros(folders, text, macroResult, kFolderCapacity);
  }
  wchar_t programFilesFolder[kFolderCapacity] = L"\\Program Files";
  wchar_t macroResult[kFolderCapacity] = {};
};

struct MacroCase {
  const wchar_t* text;
  const wchar_t* expected;
};

TEST_F(PathMacrosTest, ExpandsTheTableInOrder) {
  // Names must match in capitals and be closed by a second %; anything else stays as written. A
  // folder of " " is put in as it is, so %MYVIDEO%\a.wmv starts with a blank.
  const MacroCase cases[] = {
      {L"%WINDOWS%\\calc.exe", L"\\Windows\\calc.exe"},
      {L"%ORVALINK%\\skins\\x.png", L"\\Program Files\\Orvalink\\skins\\x.png"},
      {L"%SUNPLATE%", L"\\Program Files\\Sunplate"},
      {L"%WINDOWS%%WINDOWS%", L"\\Windows\\Windows"},
      {L"%MYMUSIC%;%MYMUSIC%", L"\\My Documents\\My Music;\\My Documents\\My Music"},
      {L"%MYPICTURES%\\a.jpg", L"\\My Documents\\My Pictures\\a.jpg"},
      {L"%MYVIDEO%\\a.wmv", L" \\a.wmv"},
      {L"%windows%\\x", L"%windows%\\x"},
      {L"%WINDOWS\\x", L"%WINDOWS\\x"},
      {L"%TEMP%\\x and 100%", L"%TEMP%\\x and 100%"},
      {L"\\Windows\\calc.exe", L"\\Windows\\calc.exe"},
      {L"", L""},
  };
  for (const MacroCase& c : cases) {
    EXPECT_EQ(std::wstring(ExpandPathMacros(c.text)), c.expected) << "case " << &c - cases;
  }
}

TEST_F(PathMacrosTest, ReturnsTheSharedResultBuffer) {
  // The result lives in the caller's buffer, so the next expansion overwrites the text behind this
  // pointer.
  const wchar_t* first = ExpandPathMacros(L"%WINDOWS%");
  EXPECT_EQ(first, macroResult);
  ExpandPathMacros(L"other");
  EXPECT_EQ(std::wstring(macroResult), L"other");
}

// A folder that itself spells a macro of an earlier step is not expanded
// again; one of a later step is.
TEST_F(PathMacrosTest, ExpandsBroughtInMacrosOnlyWhenLaterInTheTable) {
  // %PROGRAMFILES% brings in both macros. The %SUNPLATE% step has already run, so that one stays,
  // while the %WINDOWS% step is still to come.
  CopyText(programFilesFolder, kFolderCapacity, L"\\PF%SUNPLATE%%WINDOWS%");
  EXPECT_EQ(std::wstring(ExpandPathMacros(L"%PROGRAMFILES%")), L"\\PF%SUNPLATE%\\Windows");
}

TEST_F(PathMacrosTest, CutsLongResultsToTheBuffer) {
  std::wstring text;
  for (int i = 0; i < 40; ++i) text += L"%WINDOWS%";  // 40 x 8 characters
  const std::wstring result = ExpandPathMacros(text.c_str());
  // One place is kept for the terminating null.
  EXPECT_EQ(result.size(), kFolderCapacity - 1);
  EXPECT_EQ(result.substr(0, 16), L"\\Windows\\Windows");
  const std::wstring plain(300, L'a');  // no macro at all
  EXPECT_EQ(std::wstring(ExpandPathMacros(plain.c_str())), plain.substr(0, kFolderCapacity - 1));
  EXPECT_EQ(std::wstring(ExpandPathMacros(nullptr)), L"");
}

TEST(ReplaceAllTest, ReplacesLeftToRightWithoutRescanning) {
  struct Case {
    const wchar_t* subject;
    const wchar_t* pattern;
    const wchar_t* replacement;
    const wchar_t* expected;
  };
  // An empty pattern leaves the subject alone, and an empty replacement deletes each match.
  const Case cases[] = {
      {L"aXbXc", L"X", L"--", L"a--b--c"},
      {L"aaa", L"a", L"aa", L"aaaaaa"},  // replacement holds the pattern: no loop
      {L"aaaa", L"aa", L"b", L"bb"},     // no overlap
      {L"abc", L"x", L"y", L"abc"},
      {L"abab", L"ab", L"", L""},
      {L"", L"a", L"b", L""},
      {L"abc", L"", L"z", L"abc"},
  };
  for (const Case& c : cases) {
    std::wstring subject = c.subject;
    ReplaceAll(subject, c.pattern, c.replacement);
    EXPECT_EQ(subject, c.expected) << "case " << &c - cases;
  }
}

// The folders are fetched just before the first folder macro is replaced:
// not for texts without one, once for texts with several.
int gFetches = 0;
// Starts as a blank, so a result holding "\Windows" proves that the fetch ran before the folder
// was read.
wchar_t gFetchedWindows[kFolderCapacity] = L" ";
void CountFetch() {
  ++gFetches;
  CopyText(gFetchedWindows, kFolderCapacity, L"\\Windows");
}

TEST(PathMacroFolders, AreFetchedOnlyForATextThatNamesOne) {
  struct Case {
    const wchar_t* text;
    int fetches;
    const wchar_t* expected;
  };
  // %SUNPLATE% counts as naming a folder because it expands under the program files folder, here
  // "P". The lower-case name is no macro and fetches nothing.
  const Case cases[] = {
      {L"\\Windows\\calc.exe", 0, L"\\Windows\\calc.exe"},
      {L"%windows%\\x and 100%", 0, L"%windows%\\x and 100%"},
      {L"%WINDOWS%\\a;%WINDOWS%\\b %MYMUSIC%", 1, L"\\Windows\\a;\\Windows\\b M"},
      {L"%SUNPLATE%", 1, L"P\\Sunplate"},
  };
  for (const Case& c : cases) {
    gFetches = 0;
    // Undoes the previous case's fetch, which would otherwise hide a missing one.
    CopyText(gFetchedWindows, kFolderCapacity, L" ");
    const PathMacroFolders folders{L"P", gFetchedWindows, L"M", L"V", L"I", CountFetch};
    wchar_t result[kFolderCapacity];
    EXPECT_STREQ(ExpandPathMacros(folders, c.text, result, kFolderCapacity), c.expected);
    EXPECT_EQ(gFetches, c.fetches);
  }
}

}  // namespace
