// The resources of the built TovianRefresh.exe, read back the way the system
// reads them: the program file loaded as data, its resources looked up by
// type and name. Windows build only (the host build has no resources).
#if defined(_WIN32)

#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

WORD ReadWord(const BYTE* bytes) {
  WORD word = 0;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

// The tool is built in <build>\refreshtool, this test in <build>\tests.
std::wstring BuiltRefreshTool() {
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring folder(path);
  folder.erase(folder.find_last_of(L'\\'));  // <build>\tests
  folder.erase(folder.find_last_of(L'\\'));  // <build>
  return folder + L"\\refreshtool\\TovianRefresh.exe";
}

class BuiltProgram : public testing::Test {
 protected:
  void SetUp() override {
    module_ = LoadLibraryExW(BuiltRefreshTool().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(module_, nullptr) << "cannot load the built TovianRefresh.exe, error "
                                << GetLastError();
  }
  void TearDown() override {
    if (module_ != nullptr) FreeLibrary(module_);
  }
  HMODULE module_ = nullptr;
};

TEST_F(BuiltProgram, DeclaresItselfHighResolutionAware) {
  HRSRC found = FindResourceW(module_, L"HI_RES_AWARE", L"CEUX");
  ASSERT_NE(found, nullptr);
  ASSERT_EQ(SizeofResource(module_, found), 2u);
  HGLOBAL loaded = LoadResource(module_, found);
  ASSERT_NE(loaded, nullptr);
  const unsigned char* bytes = static_cast<const unsigned char*>(LockResource(loaded));
  ASSERT_NE(bytes, nullptr);
  EXPECT_EQ(bytes[0] | (bytes[1] << 8), 1);
}

TEST_F(BuiltProgram, CarriesAnApplicationIcon) {
  HRSRC group = FindResourceW(module_, MAKEINTRESOURCEW(1), RT_GROUP_ICON);
  ASSERT_NE(group, nullptr);
  // The group names its images; the first must be there as an icon resource.
  const BYTE* directory = static_cast<const BYTE*>(LockResource(LoadResource(module_, group)));
  ASSERT_NE(directory, nullptr);
  ASSERT_GE(SizeofResource(module_, group), 6u + 14u);
  EXPECT_EQ(ReadWord(directory + 2), 1);  // an icon, not a cursor
  ASSERT_GE(ReadWord(directory + 4), 1);  // number of images
  const WORD firstId = ReadWord(directory + 6 + 12);
  EXPECT_NE(FindResourceW(module_, MAKEINTRESOURCEW(firstId), RT_ICON), nullptr);
}

}  // namespace

#endif
