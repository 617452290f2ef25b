// Start-up: program folder, main settings path, special folders and the
// cutting of key:value arguments.
#include "tapdispatch/invocation_context.h"

#include "platform/common/wide_text.h"
#include "tapdispatch/command_line.h"
#include "tests/support/test_device.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

// Start-up as the main routine runs it, on a fresh context.
void StartUp(ArgumentVector& arguments) {
  ResetInvocationContext();
  InitInvocationContext(L"Orvalink", arguments.Count(), arguments.Vector());
}

void StartUp() {
  ArgumentVector arguments(L"\\Orvalink.exe", L"");
  StartUp(arguments);
}

// Start-up, then the special folders as the first part that needs one
// fetches them.
void StartUpAndFetchFolders() {
  StartUp();
  FetchSpecialFolders();
}

#if defined(_WIN32)
bool EndsWithNoCase(const std::wstring& text, const std::wstring& end) {
  return text.size() >= end.size() && EqualNoCase(text.substr(text.size() - end.size()).c_str(), end.c_str());
}
#endif

// The folder of the test program as each device has it: where the test
// device installs Orvalink, or where the build puts the test programs.
TEST(InvocationContext, ProgramFolderIsTheModuleFolderWithBackslash) {
  TestDevice device;
  StartUp();
  const std::wstring folder = gContext.programFolder;
#if defined(_WIN32)
  EXPECT_TRUE(folder.size() > 3 && folder[1] == L':' && folder[2] == L'\\') << Narrow(folder);
  EXPECT_TRUE(EndsWithNoCase(folder, L"\\tests\\")) << Narrow(folder);
#else
  EXPECT_EQ(folder, L"\\Program Files\\Orvalink\\");
#endif
  EXPECT_STREQ(gContext.programName, L"Orvalink");
  EXPECT_EQ(std::wstring(gContext.mainSettingsPath), folder + L"Orvalink.ini");
}

// Each folder from its own identifier, as the device gives them: the test
// device's folders (tests/support/test_device.cpp), or Windows' own, whose
// user folders lie below the user's profile.
TEST(InvocationContext, SpecialFoldersComeFromTheirOwnIdentifiers) {
  TestDevice device;
  StartUpAndFetchFolders();
  struct Case {
    const wchar_t* folder;
    const wchar_t* expected;
  };
#if defined(_WIN32)
  EXPECT_TRUE(EqualNoCase(gContext.programFilesFolder, L"C:\\Program Files")) << Narrow(gContext.programFilesFolder);
  EXPECT_TRUE(EqualNoCase(gContext.windowsFolder, L"C:\\windows")) << Narrow(gContext.windowsFolder);
  const Case cases[] = {{gContext.myMusicFolder, L"\\Music"},
                        {gContext.myVideoFolder, L"\\Videos"},
                        {gContext.myPicturesFolder, L"\\Pictures"}};
  for (const Case& c : cases) {
    const std::wstring folder = c.folder;
    EXPECT_TRUE(EqualNoCase(folder.substr(0, 9).c_str(), L"C:\\users\\") && EndsWithNoCase(folder, c.expected))
        << Narrow(folder);
  }
#else
  const Case cases[] = {{gContext.programFilesFolder, L"\\Program Files"},
                        {gContext.windowsFolder, L"\\Windows"},
                        {gContext.myMusicFolder, L"\\My Documents\\My Music"},
                        {gContext.myVideoFolder, L"\\My Documents\\My Video"},
                        {gContext.myPicturesFolder, L"\\My Documents\\My Pictures"}};
  for (const Case& c : cases) EXPECT_STREQ(c.folder, c.expected);
#endif
}

TEST(InvocationContext, KeyValueArgumentsAreCutAfterTheirKey) {
  struct Case {
    const wchar_t* word;
    const wchar_t* seen;
  };
  const Case cases[] = {{L"Notes:big", L"Notes"}, {L":Notes:big", L":Notes"},
                        {L"Notes", L"Notes"},     {L":Notes", L":Notes"},
                        {L"::", L"::"},           {L"Notes:", L"Notes"},
                        {L"::a:b:c", L"::a"},     {L"a::b", L"a"},
                        {L"", L""},               {L"mode:1", L"mode"}};
  TestDevice device;
  for (const Case& c : cases) {
    // Argument 0 holds a ":" too; it is never cut.
    const std::wstring line = L"\"" + std::wstring(c.word) + L"\" Page:1";
    ArgumentVector arguments(L"C:\\Orvalink\\Orvalink.exe", line.c_str());
    StartUp(arguments);
    EXPECT_STREQ(arguments.Vector()[0], L"C:\\Orvalink\\Orvalink.exe");
    EXPECT_STREQ(arguments.Vector()[1], c.seen) << Narrow(c.word);
    EXPECT_STREQ(arguments.Vector()[2], L"Page");
  }
}

TEST(InvocationContext, ResetEmptiesTextsAndStores) {
  TestDevice device;
  StartUp();
  gContext.mainSettings.LoadText(L"[S]\nk=v\n");
  gContext.panelName[0] = L'P';
  ResetInvocationContext();
  EXPECT_STREQ(gContext.programFolder, L"");
  EXPECT_STREQ(gContext.panelName, L"");
  EXPECT_TRUE(gContext.mainSettings.Entries().empty());
}

#if !defined(_WIN32)
// The simulated device can change what the platform answers.

TEST(InvocationContext, ProgramFolderOfOtherModulePaths) {
  struct Case {
    const char* module;  // "" makes GetModuleFileNameW fail
    std::wstring folder;
  };
  const Case cases[] = {
      {"\\Program Files\\Orvalink\\Orvalink.exe", L"\\Program Files\\Orvalink\\"},
      {"\\Orvalink.exe", L"\\"},
      {"\\A\\B\\C\\Orvalink.exe", L"\\A\\B\\C\\"},
      {"Orvalink.exe", L"\\"},  // no folder part: the device root
      {"", L"\\"},
  };
  for (const Case& c : cases) {
    TestDevice device;
    device.SetSetting("Program", "Orvalink", c.module);
    StartUp();
    EXPECT_EQ(std::wstring(gContext.programFolder), c.folder) << c.module;
    EXPECT_EQ(std::wstring(gContext.mainSettingsPath), c.folder + L"Orvalink.ini") << c.module;
  }
}

TEST(InvocationContext, OverLongModulePathStaysInItsBuffers) {
  TestDevice device;
  device.SetSetting("Program", "Orvalink", "\\" + std::string(300, 'd') + "\\Orvalink.exe");
  StartUp();
  const std::wstring folder = gContext.programFolder;
  EXPECT_LT(folder.size(), kFolderCapacity);
  EXPECT_EQ(folder.back(), L'\\');
  EXPECT_LT(std::wstring(gContext.mainSettingsPath).size(), kFolderCapacity);
}

TEST(InvocationContext, FoldersTheDeviceLacksKeepASingleSpace) {
  TestDevice device;
  device.SetSetting("Folders", "ProgramFiles", "\\Programs");
  device.SetSetting("Folders", "Windows", "\\Win");
  device.SetSetting("Folders", "MyMusic", "\\My Documents\\Tunes");
  device.SetSetting("Folders", "MyVideo", "");
  device.SetSetting("Folders", "MyPictures", "\\Pics");
  StartUpAndFetchFolders();
  EXPECT_STREQ(gContext.programFilesFolder, L"\\Programs");
  EXPECT_STREQ(gContext.windowsFolder, L"\\Win");
  EXPECT_STREQ(gContext.myMusicFolder, L"\\My Documents\\Tunes");
  EXPECT_STREQ(gContext.myVideoFolder, L" ");
  EXPECT_STREQ(gContext.myPicturesFolder, L"\\Pics");

  device.SetSetting("Fail", "SHGetSpecialFolderPathW", "1");
  StartUpAndFetchFolders();
  for (const wchar_t* folder : {gContext.programFilesFolder, gContext.windowsFolder,
                                gContext.myMusicFolder, gContext.myVideoFolder,
                                gContext.myPicturesFolder}) {
    EXPECT_STREQ(folder, L" ");
  }
}
#endif

}  // namespace

TEST(InvocationContext, SpecialFoldersAreFetchedOnceWhenFirstNeeded) {
  TestDevice device;
  StartUp();
  for (const wchar_t* folder : {gContext.programFilesFolder, gContext.windowsFolder,
                                gContext.myMusicFolder, gContext.myVideoFolder,
                                gContext.myPicturesFolder}) {
    EXPECT_STREQ(folder, L" ");  // nothing asked of the platform yet
  }
  FetchSpecialFolders();
  EXPECT_STRNE(gContext.programFilesFolder, L" ");
  CopyText(gContext.programFilesFolder, kFolderCapacity, L"\\Kept");
  FetchSpecialFolders();  // fetched once: what is there stays
  EXPECT_STREQ(gContext.programFilesFolder, L"\\Kept");

  // A context that start-up did not fill keeps what was put into it.
  ResetInvocationContext();
  CopyText(gContext.programFilesFolder, kFolderCapacity, L"\\Set");
  FetchSpecialFolders();
  EXPECT_STREQ(gContext.programFilesFolder, L"\\Set");
}
