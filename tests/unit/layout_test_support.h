// Helpers shared by the layout cache tests: fixture files, device paths as the
// system's calls take them, file times, and the builder's inputs.
#ifndef ORVA_TESTS_UNIT_LAYOUT_TEST_SUPPORT_H
#define ORVA_TESTS_UNIT_LAYOUT_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "layoutcache/hotspot_cache_builder.h"
#include "platform/common/wide_text.h"
#include "platform/platform.h"
#include "tests/support/test_device.h"

#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/stat.h>
#include "platform/sim/sim_device_state.h"
#endif

namespace layout_test {

// File names of the running test case, so that cases running at the same
// time on one Wine drive never share a file.
inline std::wstring TestFileName(const char* extension) {
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string("Lc") + test->test_suite_name() + "." + test->name() + extension;
  return std::wstring(name.begin(), name.end());
}
inline std::wstring LayoutPath() { return L"\\Windows\\" + TestFileName(".cpr"); }
inline std::wstring CachePath() { return L"\\Windows\\" + TestFileName(".dat"); }

// The folder of the layout fixtures, found from this file's own path (or from
// ORVA_SOURCE_DIR when set). Under Wine the host's root is drive Z:.
inline std::string FixtureFolder() {
  const char* source = std::getenv("ORVA_SOURCE_DIR");
  std::string folder = source != nullptr && source[0] != 0
                           ? std::string(source) + "/tests"
                           : std::string(__FILE__).substr(0, std::string(__FILE__).rfind('/')) + "/..";
  folder += "/fixtures/layouts/";
#if defined(_WIN32)
  if (!folder.empty() && folder[0] == '/') folder = "Z:" + folder;
#endif
  return folder;
}

inline bool ReadHostFile(const std::string& path, std::string* bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

inline std::string Fixture(const std::string& name) {
  std::string bytes;
  EXPECT_TRUE(ReadHostFile(FixtureFolder() + name, &bytes)) << "missing fixture " << name;
  return bytes;
}

// Sets a device file's last-write time to `seconds` after 2020-01-01.
inline void SetLastWriteTime(const std::wstring& devicePath, int seconds) {
  const int64_t kUnix2020 = 1577836800;
#if defined(_WIN32)
  const uint64_t ticks = (uint64_t(kUnix2020 + seconds) + 11644473600ull) * 10000000ull;
  FILETIME time;
  time.dwLowDateTime = DWORD(ticks);
  time.dwHighDateTime = DWORD(ticks >> 32);
  HANDLE file = CreateFileW(CallPath(devicePath).c_str(), FILE_WRITE_ATTRIBUTES,
                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(SetFileTime(file, nullptr, nullptr, &time));
  CloseHandle(file);
#else
  std::string host;
  ASSERT_TRUE(SimMapPath(devicePath.c_str(), &host));
  struct timespec times[2];
  times[0].tv_sec = times[1].tv_sec = kUnix2020 + seconds;
  times[0].tv_nsec = times[1].tv_nsec = 0;
  ASSERT_EQ(utimensat(AT_FDCWD, host.c_str(), times, 0), 0);
#endif
}

// The builder's inputs for the running test case's files.
struct BuildInputTexts {
  std::wstring layoutPath;
  std::wstring cachePath;
  std::wstring panelName;
  std::wstring expandedLayerId;
};
inline BuildInputTexts& BuildInputs() {
  static BuildInputTexts inputs;
  return inputs;
}

// Sets the builder's inputs for panel `panel`.
inline void SetBuildInputs(const wchar_t* panel) {
  BuildInputTexts& inputs = BuildInputs();
  inputs.layoutPath = CallPath(LayoutPath());
  inputs.cachePath = CallPath(CachePath());
  inputs.panelName = panel;
  inputs.expandedLayerId = std::wstring(panel) + L"Expanded";
}

// The build request of the inputs set last.
inline HotspotCacheRequest BuildRequest() {
  const BuildInputTexts& inputs = BuildInputs();
  return HotspotCacheRequest{inputs.layoutPath.c_str(), inputs.cachePath.c_str(), inputs.panelName.c_str(),
                             inputs.expandedLayerId.c_str()};
}

// A case that builds the panel "Notes" from the layout file into the cache
// file, both removed after it.
class BuildFilesTest : public ::testing::Test {
 protected:
  void SetUp() override { SetBuildInputs(L"Notes"); }
  void TearDown() override {
    device_.RemoveFile(CachePath());
    device_.RemoveFile(LayoutPath());
  }
  TestDevice device_;
};

}  // namespace layout_test

#endif
