// The cached tap's scan of the cache reads each line's columns from the
// file's bytes and takes only the lines whose columns hold the stylus. It
// must take exactly the lines that the full walk of the tabled file takes
// after HotspotCacheColumnsHold: a table of values for the columns test, and
// a seeded corpus of cache files (codings, long lines, letter case of
// section names, lines that are not numbers) for the walk.
#include "settings/ini_section_scan.h"
#include "tapdispatch/hotspot_cache_bytes.h"

#include "platform/common/text_decode.h"
#include "tests/support/test_device.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

const std::wstring kPath = L"\\OrvalinkTest\\scan\\Notes_480x800.dat";

bool BytesHold(const std::string& value, LONG x) {
  const auto* begin = reinterpret_cast<const unsigned char*>(value.data());
  return HotspotCacheBytesHold(begin, begin + value.size(), x);
}

bool WideHolds(const std::string& value, LONG x) {
  return HotspotCacheColumnsHold(DecodeText(reinterpret_cast<const unsigned char*>(value.data()), value.size()).c_str(),
                                 x);
}

const LONG kXs[] = {-2147483647 - 1, -6, -1, 0, 1, 4, 5, 9, 10, 11, 15, 2147483646, 2147483647};

TEST(HotspotCacheBytes, AnswersAsTheDecodedValueForASCIIValues) {
  const char* const kValues[] = {
      "0,0,10,10", "5,0,1,1", "5,0,0,1", "4,7,2", "4,7", "4", "", ",,,", "a,b,c,d", "x5,0,10,0",
      " 5,0,10,0", "\t\v5,1,3,1", "+5,0,3,0", "-5,0,11,0", "--5,0,3,0", "5 ,0,3,0", "5x,0,3,0", "5,0, 3,0",
      "5,0,+3,0", "5,0,-3,0", "5,,3", "5,1,,3", "0,0,2147483647,1", "2147483647,0,1,1",
      "99999999999,0,5,5", "-99999999999,0,99999999999,5", "0000000000005,0,0000000003,0",
      "1234567890,0,1,0", "-2147483648,0,1,0", "-2147483649,0,2,0", "2147483640,0,100,0",
      "0;0,10", "0,0,10\r", "0,0,1 0,1",
  };
  for (const char* value : kValues) {
    for (LONG x : kXs) {
      EXPECT_EQ(BytesHold(value, x), WideHolds(value, x)) << value << " x=" << x;
      // As a scan hands it over: with the blanks that end the line.
      for (const char* blanks : {"\r\n", " \t\f\r\n", "\n", " "}) {
        EXPECT_EQ(BytesHold(std::string(value) + blanks, x), WideHolds(value, x)) << value << " x=" << x;
      }
    }
  }
}

// A byte of 0x80 or more where blanks are passed over may decode to one
// (U+00A0 is a blank): the bytes never deny what the decoded value holds.
TEST(HotspotCacheBytes, NeverDeniesAColumnThatAByteOutsideASCIIMayHold) {
  const char* const kValues[] = {"\xC2\xA0" "5,0,3,0", "5,0,\xC2\xA0" "3,0", "\xA0" "5,0,3,0", "5,0,\xA0" "3,0",
                                 "\xE2\x80\x80" "0,0,9,0", "\xC3\xA9" "5,0,3,0", "5\xC3\xA9,0,3,0", "5,\xE9,3,0"};
  for (const char* value : kValues) {
    for (LONG x : kXs) {
      if (WideHolds(value, x)) {
        EXPECT_TRUE(BytesHold(value, x)) << value << " x=" << x;
      }
    }
  }
  EXPECT_TRUE(BytesHold("\xC2\xA0" "5,0,3,0", 6));
  EXPECT_FALSE(BytesHold("5\xC3\xA9,0,3,0", 9));  // the number is read before the byte
}

std::string Describe(const IniEntry* entry) {
  return EncodeUtf8(entry->section.str() + L"|" + entry->key.str() + L"|" + entry->value.str()) + "@" +
         std::to_string(entry->line);
}

bool AnyValue(const unsigned char*, const unsigned char*, const void*) { return true; }

// Narrowed by the columns test (by pointer, or inline where lines are passed
// over, as the tap scans), by a test that passes every value (read from the
// bytes) or by none (the table).
enum class Narrowing { kColumns, kColumnsInline, kAnyValue, kNone };

template <typename Scan>
std::vector<std::string> Taken(Scan& scan, const std::wstring& section, LONG x) {
  std::vector<std::string> taken{scan.Start(section.c_str()) ? "found" : "none"};
  for (const IniEntry* e = scan.Next(); e != nullptr; e = scan.Next()) {
    if (HotspotCacheColumnsHold(e->value.c_str(), x)) taken.push_back(Describe(e));
  }
  return taken;
}

// The lines of the section whose columns hold x, as the scan takes them
// (narrowed or not), and whether the section was found.
std::vector<std::string> Scanned(IniFile& file, const std::wstring& section, LONG x, Narrowing narrowing) {
  if (narrowing == Narrowing::kColumnsInline) {
    const HotspotCacheXTest test{x};
    IniTestedSectionScan<HotspotCacheXTest> scan(file, &test);
    return Taken(scan, section, x);
  }
  const IniValueBytesTest tests[] = {HotspotCacheBytesHoldX, nullptr, AnyValue, nullptr};
  IniSectionScan scan(file, tests[int(narrowing)], &x);
  return Taken(scan, section, x);
}

std::vector<std::string> Walked(IniFile& file, const std::wstring& section, LONG x) {
  std::vector<std::string> taken{file.SelectSection(section.c_str()) ? "found" : "none"};
  for (const IniEntry* e = file.CurrentEntry(); e != nullptr; e = file.NextEntry() ? file.CurrentEntry() : nullptr) {
    if (HotspotCacheColumnsHold(e->value.c_str(), x)) taken.push_back(Describe(e));
  }
  return taken;
}

std::string Utf16(const std::string& bytes) {
  const std::wstring text = DecodeText(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  std::string out = "\xFF\xFE";
  for (const wchar_t c : text) out += std::string{char(unsigned(c) & 0xFF), char((unsigned(c) >> 8) & 0xFF)};
  return out;
}

std::string GeneratedCache(std::mt19937& random) {
  static const char* const kHeaders[] = {"[Notes]", "[notes]", "[NOTES]", "[[Notes]]", "[ Notes ]", "[Other]",
                                         "[]", "[Titanium]", "[N\xC3\xB6tes]", "[Notes] ;x"};
  static const char* const kKeys[] = {"Hotspot1", "hotspot2", "Notes", "notes", "=Hotspot3", "Icon ",
                                      "h\xC3\xA9", "k\xE9", "[k", ";k"};
  static const char* const kOdd[] = {"", "a,b,c,d", " 5,0,3,0", "\xC2\xA0" "5,0,3,0", "\xA0" "4,0,9,0",
                                     "5,0,\xC3\xA9" "3", "99999999999,0,5,5", "-3,0,9,9", "+4,1,2,2", "5,,3",
                                     "5", "5,1", "titanium", "2=3,0,4,0", "=3,0,9,9", "==7,0,1,1",
                                     "7,0,3,3 \t", "9\r3,0,9,9", "3,0,9,9\r\rk=8,0,1,1", "5,0, \t", " \t",
                                     "3,0,9,\f"};
  static const char* const kEnds[] = {"\r\n", "\n", "\r", "", " \t\r\n", "\f\n"};
  auto pick = [&random](const auto& list) { return std::string(list[random() % (sizeof(list) / sizeof(list[0]))]); };
  auto small = [&random] { return std::to_string(int(random() % 16) - 2); };
  std::string text = random() % 8 == 0 ? "\xEF\xBB\xBF" : "";
  const int lines = 1 + int(random() % 30);
  for (int i = 0; i < lines; ++i) {
    const unsigned kind = random() % 12;
    if (kind == 0) {
      text += pick(kHeaders);
    } else if (kind == 1) {
      text += random() % 2 == 0 ? ";" + pick(kKeys) + "=1,1,1,1" : "  ";
    } else if (kind == 2) {
      text += pick(kKeys) + "=" + pick(kOdd);
    } else if (kind == 3 && random() % 4 == 0) {
      text += pick(kKeys) + "=" + small() + ",0," + small() + "," + std::string(230 + random() % 40, '7');
    } else {
      text += pick(kKeys) + "=" + small() + "," + small() + "," + small() + "," + small();
    }
    if (random() % 80 == 0) text += std::string(1, '\0') + "x=1,1,1,1";
    text += pick(kEnds);
  }
  return random() % 10 == 0 ? Utf16(text) : text;
}

TEST(HotspotCacheScan, TakesTheLinesTheFullWalkTakesForAGeneratedCorpus) {
  TestDevice device;
  std::mt19937 random(20261225);
  const std::wstring kSections[] = {L"Notes", L"nOTES", L"Other", L"N\u00f6tes", L"Absent", L""};
  for (int i = 0; i < 400; ++i) {
    const std::string bytes = GeneratedCache(random);
    device.WriteFile(kPath, bytes);
    IniFile full;
    full.LoadText(DecodeText(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()));
    for (const std::wstring& section : kSections) {
      for (const LONG x : {LONG(-1), LONG(0), LONG(3), LONG(5), LONG(int(random() % 14))}) {
        const std::string what = "file " + std::to_string(i) + " [" + EncodeUtf8(section) + "] x=" +
                                 std::to_string(x);
        const std::vector<std::string> expected = Walked(full, section, x);
        for (const Narrowing narrowing :
             {Narrowing::kColumns, Narrowing::kColumnsInline, Narrowing::kAnyValue, Narrowing::kNone}) {
          IniFile fast;
          ASSERT_TRUE(fast.Load(CallPath(kPath).c_str()));
          EXPECT_EQ(Scanned(fast, section, x, narrowing), expected) << what << " narrowing " << int(narrowing);
        }
      }
    }
  }
  device.RemoveFile(kPath);
}

// Lines read after a lookup answered from the bytes and after the file was
// tabled: the scan starts from the section's first line either way.
TEST(HotspotCacheScan, StartsAtTheSectionAfterLookupsAndOnATabledFile) {
  TestDevice device;
  device.WriteFile(kPath, "[Titanium]\r\ntitanium=1\r\n[Notes]\r\nA=0,0,10,10\r\nB=20,0,10,10\r\nC=5,0,1,1\r\n");
  IniFile file;
  ASSERT_TRUE(file.Load(CallPath(kPath).c_str()));
  EXPECT_EQ(file.GetInt(L"Titanium", L"titanium", 0), 1);
  const std::vector<std::string> expected = {"found", "Notes|A|0,0,10,10@4", "Notes|C|5,0,1,1@6"};
  EXPECT_EQ(Scanned(file, L"notes", 5, Narrowing::kColumns), expected);
  EXPECT_EQ(Scanned(file, L"notes", 5, Narrowing::kColumnsInline), expected);
  EXPECT_EQ(file.Entries().size(), 4u);
  EXPECT_EQ(Scanned(file, L"notes", 5, Narrowing::kColumns), expected);  // tabled now
  device.RemoveFile(kPath);
}

}  // namespace
