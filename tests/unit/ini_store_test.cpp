// The INI store: line syntax, name comparison, lookups, the shared cursor.
#include "settings/ini_store.h"

#include "tests/support/test_device.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// Each wide character becomes one char, with no encoding: U+00E9 would give the single byte E9,
// not UTF-8. That suits the ASCII texts compared through it; lookups of accented names below go to
// the store as wide strings.
std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

// Entries as "section|key|value" lines, for readable comparisons.
std::vector<std::string> Dump(const IniStore& store) {
  // The lines keep the order of Entries(), so comparing two lists checks order and duplicates as
  // well as content. Nothing is trimmed: "key | value" means a key ending in a space and a value
  // starting with one.
  std::vector<std::string> lines;
  for (const IniEntry& e : store.Entries()) {
    lines.push_back(Narrow(e.section) + "|" + Narrow(e.key) + "|" + Narrow(e.value));
  }
  return lines;
}

// The result is a list of copies, because the store and its entries end with this function.
std::vector<std::string> Parse(const std::wstring& text) {
  IniFile file;
  file.LoadText(text);
  return Dump(file);
}

// The text is a std::wstring rather than a pointer so that a case can hold a NUL inside a line. An
// empty entries list means that nothing may be stored.
struct ParseCase {
  const char* name;
  std::wstring text;
  std::vector<std::string> entries;
};

// The cases run under the suite name Lines/IniParse, while the plain TESTs below run under
// IniParse, so a filter of IniParse.* leaves the table out.
class IniParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(IniParse, GivesEntriesInFileOrder) {
  EXPECT_EQ(Parse(GetParam().text), GetParam().entries) << GetParam().name;
}

// Brackets go only where they end the text: "[A] ;note" ends in "e", so just the first "[" is
// stripped and "A] ;note" remains. In "=x=y" the leading "=" is passed over and the next one
// splits, giving x and y. The NUL case passes its length, 16 characters and the literal's own
// terminator, since building from the pointer alone would stop at the inner NUL.
INSTANTIATE_TEST_SUITE_P(
    Lines, IniParse,
    ::testing::Values(
        ParseCase{"key before any header lands in a section named like it",
                  L"volume=3\n", {"volume|volume|3"}},
        ParseCase{"spaces around = belong to key and value",
                  L"[S]\nkey = value\n", {"S|key | value"}},
        ParseCase{"no value or no = stores nothing", L"[S]\nkey=\nkey\n=\n", {}},
        ParseCase{"only the first = splits; leading = passed over; === skipped",
                  L"[S]\na=b=c\n=x=y\n===\nz=1\n", {"S|a|b=c", "S|x|y", "S|z|1"}},
        ParseCase{"=x alone has no value", L"[S]\n=x\n", {}},
        ParseCase{"header brackets stripped from the ends only",
                  L"[[Grid]]\na=1\n[ Grid ]\nb=2\n[A] ;note\nc=3\n",
                  {"Grid|a|1", " Grid |b|2", "A] ;note|c|3"}},
        ParseCase{"a header that strips to nothing works like no header",
                  L"[S]\n[]\nk=v\n", {"k|k|v"}},
        ParseCase{"leading ; after white space is a comment, later ; is text",
                  L"[S]\n \t;x=1\n;y=2\nx=1 ;c\n", {"S|x|1 ;c"}},
        ParseCase{"line ends and white space of both ends removed",
                  L"[S]\r\n\t k=v \f\r\n\r\n  \n", {"S|k|v"}},
        ParseCase{"last line without line feed", L"[S]\nk=v", {"S|k|v"}},
        ParseCase{"text after a NUL in a line is not read",
                  std::wstring(L"[S]\nk=ab\0cd\nq=1\n", 17), {"S|k|ab", "S|q|1"}},
        ParseCase{"no trimming inside: tabs between key and =",
                  L"[S]\nk\t=\tv\n", {"S|k\t|\tv"}}));

TEST(IniParse, OverLongLineIsReadInPiecesOf254Characters) {
  // "k=" and 298 further characters: the first piece keeps 252 of them, the
  // 46 left over are a line of their own (here without "=", so skipped).
  IniFile file;
  file.LoadText(L"[S]\nk=" + std::wstring(298, L'a') + L"\nz=1\n");
  // An ASSERT, because the lines below index both entries and must not run when one is missing.
  ASSERT_EQ(file.Entries().size(), 2u);
  EXPECT_EQ(file.Entries()[0].value, std::wstring(252, L'a'));
  EXPECT_EQ(file.Entries()[1].key, L"z");

  // The tail of an over-long line can form an entry of its own.
  file.LoadText(L"[S]\nk=" + std::wstring(252, L'a') + L"t=" + std::wstring(44, L'b'));
  // "k=" and 252 letters make exactly 254 characters, so the cut falls just before "t=" and the
  // remaining 46 characters parse as key t with 44 letters. Both entries belong to S, as a cut
  // does not end the section.
  EXPECT_EQ(Dump(file),
            (std::vector<std::string>{"S|k|" + std::string(252, 'a'), "S|t|" + std::string(44, 'b')}));
}

TEST(IniParse, PieceBoundaryInsideAHeaderKeepsTheNextPieceWhole) {
  // "[" and 253 letters fill a piece; the next piece, "k=v", is read whole
  // under the section the first piece named.
  IniFile file;
  // The header has no closing bracket and still counts: a leading "[" is enough, and stripping
  // then takes only that one character. The 253 letters are left as the name, which also holds for
  // the next real line, z=1.
  file.LoadText(L"[" + std::wstring(253, L'H') + L"k=v\nz=1");
  EXPECT_EQ(Dump(file), (std::vector<std::string>{std::string(253, 'H') + "|k|v",
                                                  std::string(253, 'H') + "|z|1"}));
}

TEST(IniParse, EntriesStayReadableAfterTheStoreMoves) {
  IniFile file;
  file.LoadText(L"[S]\nk=v\n");
  // One entry comes from parsed text and one from AddEntry, so the move has to carry the texts of
  // both.
  file.AddEntry(L"a", L"b", L"T");
  IniFile moved = std::move(file);
  EXPECT_EQ(Dump(moved), (std::vector<std::string>{"S|k|v", "T|a|b"}));
  EXPECT_STREQ(moved.GetString(L"s", L"K", L""), L"v");
  // The store moved from takes new entries of its own.
  file.AddEntry(L"n", L"1", L"U");
  // Only the new entry may show here: the move must leave the old store empty. The check after it
  // shows that adding to the old store does not disturb what was moved out.
  EXPECT_EQ(Dump(file), (std::vector<std::string>{"U|n|1"}));
  EXPECT_EQ(Dump(moved), (std::vector<std::string>{"S|k|v", "T|a|b"}));
}

// Each entry knows the line of the file it came from; the pieces of an
// over-long line share its number, and only LF ends a line.
TEST(IniParse, EntriesKnowTheirLines) {
  IniFile file;
  file.LoadText(L"; comment\r\n[S]\r\n\r\na=1\nb=2\rc=3\nk=" + std::wstring(260, L'x') + L"=y\nd=4");
  std::vector<std::string> lines;
  for (const IniEntry& e : file.Entries()) lines.push_back(Narrow(e.key.substr(0, 3)) + "@" + std::to_string(e.line));
  const std::vector<std::string> expected = {"a@4", "b@5", "k@6", "xxx@6", "d@7"};
  EXPECT_EQ(lines, expected);

  IniStore store;
  store.AddEntry(L"k", L"v", L"S");
  EXPECT_EQ(store.Entries()[0].line, 0);  // not read from a file
}

TEST(IniParse, LoadTextStartsFromAnEmptyStore) {
  IniFile file;
  file.LoadText(L"[A]\nx=1\n");
  file.LoadText(L"[B]\ny=2\n");
  EXPECT_EQ(Dump(file), (std::vector<std::string>{"B|y|2"}));
}

struct StripCase {
  std::wstring text;
  std::wstring stripped;
};

TEST(StripBrackets, RemovesBracketsFromEndThenStart) {
  // Either bracket is stripped at either end, so "]x[" gives "x". Stripping stops at the first
  // other character, which keeps the inner pair of "[a[b]c]" and the spaces of "[ G ]". For "[["
  // the end pass already leaves nothing, so the start pass must cope with an empty text.
  const StripCase cases[] = {
      {L"[Grid]", L"Grid"}, {L"[[Grid]]", L"Grid"}, {L"Grid", L"Grid"}, {L"[]", L""},
      {L"[[", L""},         {L"]x[", L"x"},         {L"[a[b]c]", L"a[b]c"}, {L"", L""},
      {L"[ G ]", L" G "}};
  for (const StripCase& c : cases) EXPECT_EQ(StripBrackets(c.text), c.stripped) << Narrow(c.text);
}

// ---- Lookups ------------------------------------------------------------------

TEST(IniLookup, NamesCompareWithoutLetterCase) {
  IniFile file;
  file.LoadText(L"[Titanium]\ntitanium=1\n[\u00e9t\u00e9]\nK=v\n");
  // The default, 7, differs from the stored 1, so a failed lookup cannot pass for a match.
  EXPECT_EQ(file.GetInt(L"TITANIUM", L"Titanium", 7), 1);
  EXPECT_TRUE(file.HasEntry(L"titanium", L"TITANIUM"));
  // Only a-z are raised; other characters compare exactly.
  EXPECT_TRUE(file.HasEntry(L"\u00e9T\u00e9", L"k"));
  // The stored name has U+00E9 and the query U+00C9. They are one letter in two cases, but outside
  // a-z, so they stay different.
  EXPECT_FALSE(file.HasEntry(L"\u00c9T\u00c9", L"k"));
  // Different length never matches.
  EXPECT_FALSE(file.HasEntry(L"Titanium ", L"titanium"));
  // Stored texts keep their case.
  ASSERT_TRUE(file.SelectSection(L"TITANIUM"));
  EXPECT_EQ(file.CurrentEntry()->section, L"Titanium");
  EXPECT_EQ(file.CurrentEntry()->key, L"titanium");
}

TEST(IniLookup, KeyBeforeHeaderIsFoundUnderItsOwnName) {
  IniFile file;
  file.LoadText(L"volume=3\n");
  EXPECT_EQ(file.GetInt(L"volume", L"volume", 9), 3);
  // An empty key asks for any entry of the section, which exists here although the text has no
  // header.
  EXPECT_TRUE(file.HasEntry(L"volume", L""));
}

TEST(IniLookup, SpacedKeyIsNotFoundWithoutItsSpace) {
  IniFile file;
  file.LoadText(L"[S]\nkey = value\n");
  EXPECT_STREQ(file.GetString(L"S", L"key", L"dflt"), L"dflt");
  EXPECT_STREQ(file.GetString(L"S", L"key ", L"dflt"), L" value");
}

TEST(IniLookup, FirstOfDuplicatesWinsAcrossBlocks) {
  IniFile file;
  // [P] and [p] are one section in two blocks with [Q] between them. The lookup of k must stop at
  // the first block, and that of j must go on past [Q] to the second.
  file.LoadText(L"[P]\nk=first\n[Q]\nk=other\n[p]\nk=second\nj=late\n");
  EXPECT_STREQ(file.GetString(L"P", L"k", L""), L"first");
  EXPECT_STREQ(file.GetString(L"P", L"j", L""), L"late");
}

TEST(IniLookup, EmptyKeyMatchesFirstEntryOfSection) {
  IniFile file;
  file.LoadText(L"[A]\na=1\n[B]\nb=2\nc=3\n");
  EXPECT_STREQ(file.GetString(L"B", L"", L"none"), L"2");
  // A null key works like an empty one: it takes the first entry of B, not the first of the store,
  // which is a=1.
  EXPECT_EQ(file.GetInt(L"b", nullptr, 0), 2);
  ASSERT_TRUE(file.HasEntry(L"B", L""));
  EXPECT_EQ(file.CurrentEntry()->key, L"b");
}

TEST(IniLookup, EmptySectionFindsNothing) {
  IniFile file;
  file.LoadText(L"k=v\n");  // stored in section "k"
  // An empty section name is not a wildcard, unlike an empty key, and it does not reach entries
  // that stood before any header either, since those are stored under their key's name.
  EXPECT_STREQ(file.GetString(L"", L"k", L"d"), L"d");
  EXPECT_FALSE(file.HasEntry(L"", L""));
  EXPECT_FALSE(file.HasEntry(nullptr, L"k"));
  EXPECT_FALSE(file.SelectSection(L""));
  EXPECT_EQ(file.CurrentEntry(), nullptr);
}

TEST(IniLookup, EmptySectionLeavesTheCursorAlone) {
  IniFile file;
  file.LoadText(L"[S]\na=1\nb=2\n");
  ASSERT_TRUE(file.SelectSection(L"S"));
  EXPECT_STREQ(file.GetString(L"", L"a", L"d"), L"d");
  EXPECT_FALSE(file.SelectSection(L""));
  // The cursor still stands on a, so the step gives b. A lookup with a real name that finds
  // nothing would have left the cursor past the end instead.
  ASSERT_TRUE(file.NextEntry());
  EXPECT_EQ(file.CurrentEntry()->key, L"b");
}

TEST(IniLookup, MissingEntryGivesDefaultAndNoCurrentEntry) {
  IniFile file;
  file.LoadText(L"[S]\nk=v\n");
  ASSERT_TRUE(file.HasEntry(L"S", L"k"));
  EXPECT_STREQ(file.GetString(L"S", L"x", L"dflt"), L"dflt");
  // The successful HasEntry above had set a current entry; the failed GetString clears it. Code
  // that needs the entry must read it before the next lookup.
  EXPECT_EQ(file.CurrentEntry(), nullptr);
  EXPECT_EQ(file.GetInt(L"S", L"x", -5), -5);
  EXPECT_EQ(file.GetInt(L"T", L"k", 77), 77);
  EXPECT_STREQ(file.GetString(L"S", L"x", nullptr), L"");
}

TEST(IniLookup, GetIntConvertsLikeWtolAndSaturates) {
  struct Case {
    const wchar_t* value;
    int32_t number;
  };
  // Reading stops at the first character that does not belong to a decimal number: "0x10" gives 0
  // and "1 2" gives 1. 2147483648 is one above INT32_MAX and is held there rather than wrapping to
  // a negative number. The default of 42 is for a missing entry only, so "abc" gives 0.
  const Case cases[] = {
      {L"12abc", 12},          {L"abc", 0},          {L"  -7", -7},
      {L"\t+5", 5},            {L"-", 0},            {L"0x10", 0},
      {L"2147483647", INT32_MAX}, {L"2147483648", INT32_MAX}, {L"99999999999999999999", INT32_MAX},
      {L"-2147483648", INT32_MIN}, {L"-99999999999", INT32_MIN}, {L"1 2", 1}};
  for (const Case& c : cases) {
    // Each case needs a store of its own: in a shared one the first n would win every lookup.
    IniFile file;
    file.AddEntry(L"n", c.value, L"S");
    EXPECT_EQ(file.GetInt(L"S", L"n", 42), c.number) << Narrow(c.value);
  }
}

TEST(IniLookup, GetStringResultBelongsToItsStore) {
  IniFile one;
  IniFile two;
  one.LoadText(L"[S]\na=1\nb=2\n");
  two.LoadText(L"[S]\na=x\n");
  const wchar_t* first = one.GetString(L"S", L"a", L"");
  EXPECT_STREQ(first, L"1");
  two.GetString(L"S", L"a", L"");
  EXPECT_STREQ(first, L"1");  // another store's GetString leaves it alone
  one.GetString(L"S", L"b", L"");
  EXPECT_STREQ(first, L"2");  // the next GetString on the same store overwrites it
  // The previous result may be handed back as the default.
  EXPECT_STREQ(one.GetString(L"S", L"none", first), L"2");
}

TEST(IniLookup, GetStringCutsValuesAndDefaultsTo255Characters) {
  IniFile file;
  // The entry is added directly because parsing could not make it: of a 254-character piece, "k="
  // leaves at most 252 for the value.
  file.AddEntry(L"k", std::wstring(300, L'v').c_str(), L"S");
  EXPECT_EQ(std::wstring(file.GetString(L"S", L"k", L"")), std::wstring(255, L'v'));
  // The default is copied into the store's buffer like a value, so the same limit cuts its 400
  // characters.
  EXPECT_EQ(std::wstring(file.GetString(L"S", L"x", std::wstring(400, L'd').c_str())),
            std::wstring(255, L'd'));
}

// ---- Building a store ---------------------------------------------------------

TEST(IniStore, AddEntryReplacesEmptySectionByKey) {
  IniStore store;
  // Empty and null section names are treated alike: the key becomes the section, as for a line
  // before any header.
  store.AddEntry(L"k", L"v", L"");
  store.AddEntry(L"k2", L"v2", nullptr);
  store.AddEntry(L"a", L"b", L"S");
  EXPECT_EQ(Dump(store), (std::vector<std::string>{"k|k|v", "k2|k2|v2", "S|a|b"}));
}

TEST(IniStore, SetValueReplacesFirstMatchOrAppends) {
  IniStore store;
  store.SetValue(L"k", L"1", L"S");
  store.SetValue(L"K", L"2", L"s");  // same entry: names ignore case
  store.SetValue(L"j", L"3", L"S");
  store.AddEntry(L"j", L"4", L"S");
  store.SetValue(L"j", L"5", L"S");  // the first of the duplicates
  // The entry set as "K" in "s" keeps its first spelling, and only the value changes to 2.
  // AddEntry never looks for a match, so j is held twice, and SetValue changed the earlier one and
  // left the 4.
  EXPECT_EQ(Dump(store), (std::vector<std::string>{"S|k|2", "S|j|5", "S|j|4"}));
  ASSERT_NE(store.FindEntry(L"S", L"j"), nullptr);
  EXPECT_EQ(store.FindEntry(L"S", L"j")->value, L"5");
  EXPECT_EQ(store.FindEntry(L"S", L"none"), nullptr);
}

TEST(IniStore, ClearEmptiesTheStore) {
  IniStore store;
  store.AddEntry(L"k", L"v", L"S");
  store.Clear();
  EXPECT_TRUE(store.Entries().empty());
  EXPECT_EQ(store.FindEntry(L"S", L"k"), nullptr);
}

// ---- Iteration and the shared cursor --------------------------------------------

std::vector<std::string> Walk(IniFile& file, const wchar_t* section) {
  // SelectSection already stands on the first entry, so the loop reads before it steps; calling
  // NextEntry first would lose that entry. A missing section gives an empty list.
  std::vector<std::string> keys;
  if (!file.SelectSection(section)) return keys;
  do {
    keys.push_back(Narrow(file.CurrentEntry()->key) + "=" + Narrow(file.CurrentEntry()->value));
  } while (file.NextEntry());
  return keys;
}

// P is split by Q, its second header is written in the other case, and it holds the key a twice.
// The values 1 and 3 tell the two apart.
const wchar_t kTwoBlocks[] = L"[P]\na=1\nb=2\n[Q]\nq=9\n[p]\na=3\n";

TEST(IniIteration, VisitsEverySectionEntryInFileOrder) {
  IniFile file;
  file.LoadText(kTwoBlocks);
  // A walk crosses into the second block and gives the duplicate a=3, which a lookup by name would
  // never reach.
  EXPECT_EQ(Walk(file, L"P"), (std::vector<std::string>{"a=1", "b=2", "a=3"}));
  EXPECT_EQ(Walk(file, L"Q"), (std::vector<std::string>{"q=9"}));
}

TEST(IniIteration, EndsForGoodAfterTheLastEntry) {
  IniFile file;
  file.LoadText(kTwoBlocks);
  ASSERT_TRUE(file.SelectSection(L"Q"));
  EXPECT_FALSE(file.NextEntry());
  EXPECT_EQ(file.CurrentEntry(), nullptr);
  // Further steps stay at the end; they neither wrap around to q nor pass into another section.
  EXPECT_FALSE(file.NextEntry());
  EXPECT_FALSE(file.NextEntry());
}

TEST(IniIteration, MissingSectionOrEmptyStoreSelectsNothing) {
  IniFile file;
  EXPECT_FALSE(file.SelectSection(L"P"));
  // Stepping is allowed before anything was loaded or selected, and simply finds nothing.
  EXPECT_FALSE(file.NextEntry());
  file.LoadText(kTwoBlocks);
  EXPECT_FALSE(file.SelectSection(L"R"));
  EXPECT_EQ(file.CurrentEntry(), nullptr);
  EXPECT_FALSE(file.NextEntry());
}

TEST(IniIteration, NextEntryResumesAtWhatALookupFound) {
  IniFile file;
  file.LoadText(kTwoBlocks);
  ASSERT_TRUE(file.SelectSection(L"P"));
  ASSERT_TRUE(file.HasEntry(L"P", L"b"));
  // The found entry itself comes first.
  ASSERT_TRUE(file.NextEntry());
  // After SelectSection a step moves past the current entry, but after a lookup it first gives the
  // match again. A lookup in the middle of a walk therefore moves the walk to what it found.
  EXPECT_EQ(file.CurrentEntry()->key, L"b");
  ASSERT_TRUE(file.NextEntry());
  // The value is checked, not the key, because both P blocks have an a: 3 shows that the walk
  // skipped [Q] and did not start over at a=1.
  EXPECT_EQ(file.CurrentEntry()->value, L"3");
  // A lookup that finds nothing leaves the cursor past the end.
  ASSERT_TRUE(file.SelectSection(L"P"));
  EXPECT_FALSE(file.HasEntry(L"P", L"none"));
  EXPECT_FALSE(file.NextEntry());
}

TEST(IniIteration, ChangesOfTheEntriesEndTheIteration) {
  using Change = void (*)(IniFile&);
  // Replacing the value of an entry already there ends the walk just as adding one does, and so
  // does loading the same text again. After a change, a caller has to select the section anew.
  const Change changes[] = {
      [](IniFile& f) { f.AddEntry(L"c", L"4", L"P"); },
      [](IniFile& f) { f.SetValue(L"a", L"5", L"P"); },
      [](IniFile& f) { f.Clear(); },
      [](IniFile& f) { f.LoadText(kTwoBlocks); },
  };
  for (Change change : changes) {
    // A new store for each change, so that each one meets a cursor standing on an entry.
    IniFile file;
    file.LoadText(kTwoBlocks);
    ASSERT_TRUE(file.SelectSection(L"P"));
    change(file);
    EXPECT_EQ(file.CurrentEntry(), nullptr);
    EXPECT_FALSE(file.NextEntry());
  }
}

// ---- Files ----------------------------------------------------------------------

const std::wstring kFolder = L"\\OrvalinkTest\\ini";

TEST(IniFileLoad, ReadsAFileAndRemembersItsPath) {
  TestDevice device;
  const std::wstring path = kFolder + L"\\main.ini";
  device.WriteFile(path, "[Offsets]\r\n480x800=-12\r\n[Click]\r\nType=Edge\r\n");
  IniFile file;
  EXPECT_TRUE(file.Load(CallPath(path).c_str()));
  // The path kept is the one given to Load, in the form CallPath makes of it.
  EXPECT_EQ(file.FilePath(), CallPath(path));
  // Section and key are both asked for in other letter cases, and the CR before each LF must be
  // gone from the values, as the "Edge" check below shows.
  EXPECT_EQ(file.GetInt(L"offsets", L"480X800", 0), -12);
  EXPECT_STREQ(file.GetString(L"Click", L"Type", L""), L"Edge");
  device.RemoveFile(path);
}

TEST(IniFileLoad, DecodesTheFileByItsBytes) {
  TestDevice device;
  const std::wstring path = kFolder + L"\\coded.orv";
  // UTF-16LE with a byte-order mark, then Windows-1252 without one.
  device.WriteFile(path, std::string("\xFF\xFE[\0S\0]\0\n\0k\0=\0\xE9\0\n\0", 18));
  // The 18 bytes are the two of the mark and eight characters of two bytes each. The byte E9
  // followed by 00 is U+00E9, low byte first.
  IniFile file;
  ASSERT_TRUE(file.Load(CallPath(path).c_str()));
  EXPECT_STREQ(file.GetString(L"S", L"k", L""), L"\u00e9");
  // E9 followed by "t" is not valid UTF-8, and there is no mark, so the bytes are read one
  // character each. The same store loads the same path again and must give the new content.
  device.WriteFile(path, "[S]\nk=\xE9t\xE9\n");
  ASSERT_TRUE(file.Load(CallPath(path).c_str()));
  EXPECT_STREQ(file.GetString(L"S", L"k", L""), L"\u00e9t\u00e9");
  device.RemoveFile(path);
}

TEST(IniFileLoad, MissingFileEmptiesTheStore) {
  TestDevice device;
  const std::wstring path = kFolder + L"\\there.ini";
  device.WriteFile(path, "[S]\nk=v\n");
  IniFile file;
  ASSERT_TRUE(file.Load(CallPath(path).c_str()));
  ASSERT_TRUE(file.HasEntry(L"S", L"k"));
  // A failed Load does not keep the earlier content: the entries read from the other file are
  // gone, so a caller cannot fall back on them.
  EXPECT_FALSE(file.Load(CallPath(kFolder + L"\\missing.ini").c_str()));
  EXPECT_TRUE(file.Entries().empty());
  EXPECT_FALSE(file.HasEntry(L"S", L"k"));
  EXPECT_FALSE(file.SelectSection(L"S"));
  device.RemoveFile(path);
}

TEST(IniFileLoad, EmptyFileLoadsAsEmptyStore) {
  TestDevice device;
  const std::wstring path = kFolder + L"\\empty.ini";
  device.WriteFile(path, "");
  IniFile file;
  // The store starts with an entry, so that its being empty afterwards is the work of Load.
  file.LoadText(L"[S]\nk=v\n");
  // True although nothing was read: the result tells an empty file from a missing one, while the
  // entries look the same for both.
  EXPECT_TRUE(file.Load(CallPath(path).c_str()));
  EXPECT_TRUE(file.Entries().empty());
  device.RemoveFile(path);
}

}  // namespace
