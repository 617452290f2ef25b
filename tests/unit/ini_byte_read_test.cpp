// A loaded file answers from its bytes exactly as the full parse of its
// decoded text does: every lookup, the entry it finds, the walk after it,
// the section walks and the entries in the end. A table of files and a
// seeded corpus of generated ones, in every coding a file may have.
#include "settings/ini_store.h"

#include "platform/common/text_decode.h"
#include "tests/support/test_device.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

const std::wstring kPath = L"\\OrvalinkTest\\bytes\\file.ini";

std::string Describe(const IniEntry* entry) {
  if (entry == nullptr) return "none";
  return EncodeUtf8(entry->section.str() + L"|" + entry->key.str() + L"|" + entry->value.str()) + "@" +
         std::to_string(entry->line);
}

// The entries a walk from the cursor gives, at most limit of them.
std::vector<std::string> WalkOn(IniFile& file, size_t limit) {
  std::vector<std::string> walked;
  while (walked.size() < limit && file.NextEntry()) walked.push_back(Describe(file.CurrentEntry()));
  return walked;
}

struct Query {
  std::wstring section;
  std::wstring key;
};

// Every section and key of the file, with raised and lowered letters, the
// empty key, and names it does not hold.
std::vector<Query> QueriesOf(const IniStore& full) {
  std::vector<Query> queries = {{L"none", L"k"}, {L"S", L""}, {L"s", L"K"}, {L"\u00e9", L"k"}};
  for (const IniEntry& entry : full.Entries()) {
    std::wstring upper = entry.key.str();
    for (wchar_t& c : upper) c = (c >= L'a' && c <= L'z') ? wchar_t(c - 32) : c;
    queries.push_back({entry.section.str(), entry.key.str()});
    queries.push_back({entry.section.str(), upper});
    queries.push_back({entry.section.str(), L""});
    queries.push_back({entry.key.str(), entry.key.str()});
  }
  return queries;
}

// Compares the file read from its bytes with the full parse of its text.
void ExpectSameAnswers(TestDevice& device, const std::string& bytes, const std::string& name) {
  device.WriteFile(kPath, bytes);
  const std::wstring text = DecodeText(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  IniFile full;
  full.LoadText(text);
  const std::vector<Query> queries = QueriesOf(full);
  IniFile fast;
  for (const Query& q : queries) {
    const std::string what = name + " [" + EncodeUtf8(q.section) + "] " + EncodeUtf8(q.key);
    ASSERT_TRUE(fast.Load(CallPath(kPath).c_str()));
    EXPECT_EQ(fast.SelectSection(q.section.c_str()), full.SelectSection(q.section.c_str())) << what;
    EXPECT_EQ(Describe(fast.CurrentEntry()), Describe(full.CurrentEntry())) << what;
    // Loaded again with that section selected, then a lookup: a walk goes on
    // from the match.
    ASSERT_TRUE(fast.Load(CallPath(kPath).c_str()));
    full.LoadText(text);
    EXPECT_EQ(std::wstring(fast.GetString(q.section.c_str(), q.key.c_str(), L"-")),
              std::wstring(full.GetString(q.section.c_str(), q.key.c_str(), L"-")))
        << what;
    EXPECT_EQ(Describe(fast.CurrentEntry()), Describe(full.CurrentEntry())) << what;
    EXPECT_EQ(WalkOn(fast, 3), WalkOn(full, 3)) << what;
    EXPECT_EQ(fast.GetInt(q.section.c_str(), q.key.c_str(), -9), full.GetInt(q.section.c_str(), q.key.c_str(), -9))
        << what;
    EXPECT_EQ(fast.HasEntry(q.section.c_str(), q.key.c_str()), full.HasEntry(q.section.c_str(), q.key.c_str()))
        << what;
    // A whole walk of the section, read from the bytes on a new load.
    ASSERT_TRUE(fast.Load(CallPath(kPath).c_str()));
    fast.SelectSection(q.section.c_str());
    full.SelectSection(q.section.c_str());
    std::vector<std::string> fastWalk = {Describe(fast.CurrentEntry())};
    std::vector<std::string> fullWalk = {Describe(full.CurrentEntry())};
    const std::vector<std::string> fastRest = WalkOn(fast, SIZE_MAX);
    const std::vector<std::string> fullRest = WalkOn(full, SIZE_MAX);
    fastWalk.insert(fastWalk.end(), fastRest.begin(), fastRest.end());
    fullWalk.insert(fullWalk.end(), fullRest.begin(), fullRest.end());
    EXPECT_EQ(fastWalk, fullWalk) << what;
  }
  // Past the lookups answered from the bytes, and tabled in the end.
  ASSERT_TRUE(fast.Load(CallPath(kPath).c_str()));
  for (const Query& q : queries) {
    EXPECT_EQ(std::wstring(fast.GetString(q.section.c_str(), q.key.c_str(), L"-")),
              std::wstring(full.GetString(q.section.c_str(), q.key.c_str(), L"-")))
        << name;
    EXPECT_EQ(Describe(fast.CurrentEntry()), Describe(full.CurrentEntry())) << name;
  }
  std::vector<std::string> fastEntries, fullEntries;
  for (const IniEntry& e : fast.Entries()) fastEntries.push_back(Describe(&e));
  for (const IniEntry& e : full.Entries()) fullEntries.push_back(Describe(&e));
  EXPECT_EQ(fastEntries, fullEntries) << name;
}

std::string Utf16(const std::string& utf8, bool bigEndian) {
  const std::wstring text = DecodeUtf8(utf8);
  std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
  for (const wchar_t c : text) {
    const char high = char((unsigned(c) >> 8) & 0xFF), low = char(unsigned(c) & 0xFF);
    out += bigEndian ? std::string{high, low} : std::string{low, high};
  }
  return out;
}

struct FileCase {
  const char* name;
  std::string bytes;
};

const FileCase kFiles[] = {
    {"plain", "[S]\r\nk=v\r\nK=second\r\n[T]\r\nk=t\r\n[s]\r\nj=late\r\n"},
    {"before any header", "volume=3\n[S]\nk=1\n[]\nx=2\n"},
    {"syntax", "[[S]]\n  k = v \f\n=j=w\n===\nk\n;c=1\n \t;d=2\nq=\n[ S ]\nk=spaced\n[A] ;x\nb=3"},
    {"UTF-8 value and name", "[S]\nk=\xC3\xA9t\xC3\xA9\n\xC3\xA9=1\n[\xC3\xA9]\nk=2\nz=9\n"},
    {"UTF-8 with byte-order mark", "\xEF\xBB\xBF[S]\nk=v\nj=\xE2\x82\xAC\n"},
    {"byte-order mark and ill-formed bytes", "\xEF\xBB\xBF[S]\nk=a\xE9z\nj=1\n"},
    {"Windows-1252", "[S]\nk=\xE9t\xE9\nj=\x80\n[\xE9]\nk=x\n"},
    {"NUL in a line", std::string("[S]\nk=ab\0cd\nj=1\n", 17)},
    {"long line", "[S]\nk=" + std::string(298, 'a') + "\nz=1\nt=" + std::string(252, 'b') + "u=2\n"},
    {"long header", "[" + std::string(253, 'H') + "k=v\nz=1"},
    {"line of one piece exactly", "[S]\nk=" + std::string(250, 'a') + "\r\nz=1\n"},
    {"UTF-16 LE", Utf16("[S]\nk=\xC3\xA9\nj=2\n", false)},
    {"UTF-16 BE", Utf16("[S]\nk=v\n[T]\nk=w\n", true)},
    {"empty", ""},
    {"only a byte-order mark", "\xEF\xBB\xBF"},
};

TEST(IniByteRead, AnswersAsTheFullParseDoesForEachFileOfTheTable) {
  TestDevice device;
  for (const FileCase& file : kFiles) ExpectSameAnswers(device, file.bytes, file.name);
  device.RemoveFile(kPath);
}

// Lines drawn from the pieces of the syntax and the codings' hard cases.
std::string GeneratedFile(std::mt19937& random) {
  static const char* const kSections[] = {"S", "s", "T", "Page1", "[S]", " S ", "", "\xC3\xA9", "\xE9"};
  static const char* const kKeys[] = {"k", "K", "j", "key ", " k", "=k", "d\xC3\xA9", "x\xE9", "[k", ";k"};
  static const char* const kValues[] = {"v", "1", "-7", " spaced ", "", "a=b", "\xC3\xA9", "\xE9", "[G]", "\t"};
  static const char* const kEnds[] = {"\n", "\r\n", "\r", "", "  \n", "\f\n"};
  auto pick = [&random](const auto& list) { return std::string(list[random() % (sizeof(list) / sizeof(list[0]))]); };
  std::string text;
  if (random() % 8 == 0) text += "\xEF\xBB\xBF";
  const int lines = 1 + int(random() % 24);
  for (int i = 0; i < lines; ++i) {
    switch (random() % 10) {
      case 0: text += "[" + pick(kSections) + "]"; break;
      case 1: text += ";" + pick(kKeys) + "=" + pick(kValues); break;
      case 2: text += pick(kKeys) + std::string(200 + random() % 100, 'x') + "=" + pick(kValues); break;
      case 3: text += pick(kKeys); break;
      default: text += pick(kKeys) + "=" + pick(kValues); break;
    }
    if (random() % 60 == 0) text += std::string(1, '\0') + "k=after";
    text += pick(kEnds);
  }
  if (random() % 8 != 0) return text;
  const std::wstring decoded = DecodeText(reinterpret_cast<const unsigned char*>(text.data()), text.size());
  return Utf16(EncodeUtf8(decoded), random() % 2 == 0);
}

TEST(IniByteRead, AnswersAsTheFullParseDoesForAGeneratedCorpus) {
  TestDevice device;
  std::mt19937 random(20261225);
  for (int i = 0; i < 300; ++i) ExpectSameAnswers(device, GeneratedFile(random), "generated " + std::to_string(i));
  device.RemoveFile(kPath);
}

// An entry found stays readable while later lookups and walk steps read
// others, as long as the store's entries do not change.
TEST(IniByteRead, EntriesFoundStayValidWhileOthersAreRead) {
  TestDevice device;
  device.WriteFile(kPath, "[S]\nk=first\nj=second\n[T]\nt=third\n");
  IniFile file;
  ASSERT_TRUE(file.Load(CallPath(kPath).c_str()));
  ASSERT_TRUE(file.HasEntry(L"S", L"k"));
  const IniEntry* first = file.CurrentEntry();
  ASSERT_TRUE(file.SelectSection(L"T"));
  const IniEntry* third = file.CurrentEntry();
  EXPECT_STREQ(file.GetString(L"S", L"j", L""), L"second");
  EXPECT_EQ(file.Entries().size(), 3u);  // tabled now
  EXPECT_EQ(Describe(first), "S|k|first@2");
  EXPECT_EQ(Describe(third), "T|t|third@5");
  device.RemoveFile(kPath);
}

}  // namespace
