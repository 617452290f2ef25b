// Lookups of a store that has indexed its entries answer as a scan from the
// first entry would, before and after every kind of change.
#include "settings/ini_entry_index.h"
#include "settings/ini_store.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

// The first entry a scan from the start finds: a-z folded, any key of the
// section when key is empty; entries.size() when none.
size_t ScanFor(const std::vector<IniEntry>& entries, const std::wstring& section, const std::wstring& key) {
  auto fold = [](std::wstring text) {
    for (wchar_t& c : text) c = (c >= L'a' && c <= L'z') ? wchar_t(c - L'a' + L'A') : c;
    return text;
  };
  for (size_t i = 0; i < entries.size(); ++i) {
    if (fold(entries[i].section) == fold(section) && (key.empty() || fold(entries[i].key) == fold(key))) return i;
  }
  return entries.size();
}

// Sections S0..S9, keys k0..k9 in a file of duplicates written in other
// letter cases, a section before any header, and letters the fold leaves
// alone: enough entries, looked up often enough, to be indexed.
std::wstring ManyEntries() {
  std::wstring text = L"lone=first\n";
  for (int s = 0; s < 10; ++s) {
    text += L"[S" + std::to_wstring(s) + L"]\n";
    for (int k = 0; k < 10; ++k) text += L"k" + std::to_wstring(k) + L"=" + std::to_wstring(s * 10 + k) + L"\n";
  }
  text += L"[s3]\nK4=late\nnew=late\n[\u00e9]\n\u00e9=1\n[\u00c9]\n\u00c9=2\n[S3]\nlone=other\n";
  return text;
}

const std::vector<std::pair<std::wstring, std::wstring>> kQueries = {
    {L"S0", L"k0"},  {L"s0", L"K0"},  {L"S3", L"k4"},   {L"S3", L"new"},    {L"s3", L""},
    {L"S9", L"k9"},  {L"S9", L"k10"}, {L"S10", L"k0"},  {L"lone", L"lone"}, {L"LONE", L""},
    {L"S3", L"lone"}, {L"\u00e9", L"\u00e9"}, {L"\u00c9", L"\u00e9"}, {L"\u00c9", L""}, {L"S", L"0k"},
    {L"S5", L""},    {L"added", L"x"}, {L"ADDED", L""},  {L"S1", L"k1 "},    {L"S1k", L"1"},
};

// Every query, each many times over so that the store indexes itself: the
// entry found is the one a scan finds, and the cursor stands on it (or past
// the end) for NextEntry to resume from.
void ExpectScanAnswers(IniFile& file, const char* step) {
  // The fixed queries, and the names of every entry held, appended ones too.
  std::vector<std::pair<std::wstring, std::wstring>> queries = kQueries;
  for (const IniEntry& entry : file.Entries()) queries.emplace_back(entry.section.str(), entry.key.str());
  for (int round = 0; round < 3; ++round) {
    for (const auto& query : queries) {
      const std::vector<IniEntry>& entries = file.Entries();
      const size_t expected = ScanFor(entries, query.first, query.second);
      const IniEntry* found = file.FindEntry(query.first.c_str(), query.second.c_str());
      const std::string where = std::string(step) + ": [" + std::string(query.first.begin(), query.first.end()) +
                                "] " + std::string(query.second.begin(), query.second.end());
      ASSERT_EQ(found == nullptr ? entries.size() : size_t(found - entries.data()), expected) << where;
      const bool has = file.HasEntry(query.first.c_str(), query.second.c_str());
      ASSERT_EQ(file.CurrentEntry(), found) << where;
      EXPECT_EQ(has, found != nullptr) << where;
      if (found == nullptr) continue;
      EXPECT_EQ(std::wstring(file.GetString(query.first.c_str(), query.second.c_str(), L"-")), found->value.str())
          << where;
      // The walk resumes at the match itself.
      file.SelectSection(query.first.c_str());
      file.HasEntry(query.first.c_str(), query.second.c_str());
      ASSERT_TRUE(file.NextEntry()) << where;
      EXPECT_EQ(file.CurrentEntry(), found) << where;
    }
  }
}

TEST(IniEntryIndex, LookupsAfterEachChangeAnswerAsAScan) {
  IniUseEntryIndexes();
  using Change = std::function<void(IniFile&)>;
  const std::vector<std::pair<const char*, Change>> changes = {
      {"loaded", [](IniFile&) {}},
      {"appended a new name", [](IniFile& f) { f.AddEntry(L"x", L"1", L"added"); }},
      {"appended a duplicate, which must not win", [](IniFile& f) { f.AddEntry(L"K0", L"dup", L"s0"); }},
      {"value replaced", [](IniFile& f) { f.SetValue(L"k4", L"changed", L"S3"); }},
      {"value set on a new name", [](IniFile& f) { f.SetValue(L"k10", L"new", L"S9"); }},
      {"many appended (the index grows)",
       [](IniFile& f) {
         for (int i = 0; i < 300; ++i) f.AddEntry((L"g" + std::to_wstring(i)).c_str(), L"v", L"S5");
         f.AddEntry(L"k1 ", L"spaced", L"S1");
       }},
      {"moved", [](IniFile& f) { IniFile moved(std::move(f)); f = std::move(moved); }},
      {"cleared and refilled",
       [](IniFile& f) {
         f.Clear();
         for (int i = 0; i < 40; ++i) f.AddEntry(L"k0", std::to_wstring(i).c_str(), (L"S" + std::to_wstring(i % 4)).c_str());
       }},
      {"reloaded", [](IniFile& f) { f.LoadText(ManyEntries()); }},
  };
  IniFile file;
  file.LoadText(ManyEntries());
  for (const auto& change : changes) {
    change.second(file);
    ExpectScanAnswers(file, change.first);
  }
}

}  // namespace
