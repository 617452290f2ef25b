// Searching a folder and the clock, as the system uses them to find the
// temporary files that killed writers left: the same expectations on the
// simulated device and on Windows.
#include "platform/platform.h"

#include "tests/support/test_device.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// Runs the folder search on files made in the test device, and compares converted system times
// with known tick counts. Found walks one whole search: it collects the names, checks that none is
// a folder, that asking again after the end still fails and that the search closes, then sorts, so
// the order of finding does not matter. A search that cannot start gives an empty list.
std::vector<std::wstring> Found(const std::wstring& pattern) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(CallPath(pattern).c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    names.push_back(found.cFileName);
    EXPECT_EQ(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY, 0u);
  } while (FindNextFileW(search, &found));
  EXPECT_FALSE(FindNextFileW(search, &found));
  EXPECT_TRUE(FindClose(search));
  std::sort(names.begin(), names.end());
  return names;
}

// The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
uint64_t Ticks(const FILETIME& time) { return uint64_t(time.dwHighDateTime) << 32 | time.dwLowDateTime; }

TEST(FileSearch, FindsTheNamesOfOneFolderThatMatchWithoutLetterCase) {
  TestDevice device;
  const std::wstring names[] = {L"LcFindAlpha.dat.1.tmp", L"lcfindalpha.DAT.22.TMP", L"LcFindAlpha.dat",
                                L"LcFindAlpha.dat.3.tmpx", L"LcFindBeta.dat.4.tmp"};
  for (const std::wstring& name : names) device.WriteFile(L"\\Windows\\" + name, "x");

  EXPECT_EQ(Found(L"\\Windows\\LcFindAlpha.dat.*.tmp"),
            (std::vector<std::wstring>{L"LcFindAlpha.dat.1.tmp", L"lcfindalpha.DAT.22.TMP"}));
  // The question mark takes a single character, so the name with 22 is left out here, though the
  // star above matched it.
  EXPECT_EQ(Found(L"\\Windows\\LcFindAlpha.dat.?.tmp"), std::vector<std::wstring>{L"LcFindAlpha.dat.1.tmp"});
  EXPECT_EQ(Found(L"\\Windows\\LcFindGamma.dat.*.tmp"), std::vector<std::wstring>{});
  EXPECT_EQ(Found(L"\\LcNoSuchFolder\\LcFindAlpha.dat.*.tmp"), std::vector<std::wstring>{});
  for (const std::wstring& name : names) device.RemoveFile(L"\\Windows\\" + name);
}

TEST(FileSearch, SystemTimeConvertsToFileTime) {
  // The third field is the day of the week and the fourth the day of the month: Wednesday, 1
  // January.
  SYSTEMTIME start2020 = {2020, 1, 3, 1, 0, 0, 0, 0};
  FILETIME time = {};
  ASSERT_TRUE(SystemTimeToFileTime(&start2020, &time));
  EXPECT_EQ(Ticks(time), 132223104000000000ull);
  SYSTEMTIME later = {2024, 2, 4, 29, 23, 59, 58, 500};  // a leap day
  ASSERT_TRUE(SystemTimeToFileTime(&later, &time));
  // The 500 milliseconds appear as the last 5000000 ticks of 100 ns.
  EXPECT_EQ(Ticks(time), 133537247985000000ull);
  SYSTEMTIME noSuchMonth = {2023, 13, 0, 1, 0, 0, 0, 0};
  EXPECT_FALSE(SystemTimeToFileTime(&noSuchMonth, &time));
  SYSTEMTIME noSuchHour = {2023, 1, 0, 1, 24, 0, 0, 0};
  EXPECT_FALSE(SystemTimeToFileTime(&noSuchHour, &time));

  SYSTEMTIME now = {};
  GetSystemTime(&now);
  ASSERT_TRUE(SystemTimeToFileTime(&now, &time));
  // The current time has no fixed value to compare with, so it only has to lie after the start of
  // 2020.
  EXPECT_GT(Ticks(time), 132223104000000000ull);
}

}  // namespace
