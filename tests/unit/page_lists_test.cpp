// The list logic of page switching: cutting the panel order list out of the
// plug-in markup, distances between names, and step counts.
#include "homescreen/page_lists.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

struct CutCase {
  const wchar_t* markup;
  bool found;
  const wchar_t* list;
};

TEST(CutPanelOrderList, TakesTheSecondPieceBetweenQuotes) {
  const CutCase cases[] = {
      {L"<home order=\"Clock;Weather;Notes\" other=\"x\"/>", true, L"Clock;Weather;Notes"},
      {L"\"A;B\"C;D\"", true, L"C;D"},              // leading quotes are skipped
      {L"<p a=\"\"\"X;Y\"\"/>", true, L"X;Y"},      // a run of quotes is one cut
      {L"<p a=\"\"/>", true, L"/>"},                // an empty value is skipped
      {L"<p a=\"Unclosed;List", true, L"Unclosed;List"},
      {L"<p a=\"", false, L""},                     // nothing after the quote
      {L"<p a=b/>", false, L""},                    // no quote at all
      {L"\"\"\"", false, L""},
      {L"", false, L""},
  };
  for (const CutCase& c : cases) {
    wchar_t list[256] = L"old";
    SCOPED_TRACE(testing::Message() << "markup " << &c - cases);
    EXPECT_EQ(c.found, CutPanelOrderList(c.markup, list, 256));
    EXPECT_EQ(std::wstring(c.list), list);
  }
}

TEST(CutPanelOrderList, CutsALongPieceToTheBuffer) {
  std::wstring markup = L"<p a=\"" + std::wstring(400, L'x') + L"\"/>";
  wchar_t list[8];
  EXPECT_TRUE(CutPanelOrderList(markup.c_str(), list, 8));
  EXPECT_EQ(std::wstring(L"xxxxxxx"), list);
}

TEST(CutPanelOrderList, NullMarkupGivesNoList) {
  wchar_t list[4] = L"old";
  EXPECT_FALSE(CutPanelOrderList(nullptr, list, 4));
  EXPECT_EQ(std::wstring(), list);
}

struct DistanceCase {
  const wchar_t* list;
  const wchar_t* from;
  const wchar_t* to;
  bool found;
  int steps;
};

TEST(ListDistance, CountsSeparatorsBetweenFirstOccurrences) {
  const DistanceCase cases[] = {
      {L"Clock;Weather;Notes", L"Clock", L"Notes", true, 2},
      {L"Clock;Weather;Notes", L"Notes", L"Clock", true, -2},
      {L"Clock;Weather;Notes", L"Weather", L"Weather", true, 0},
      {L"Page1;Page2;Page3", L"Page1", L"Page3", true, 2},
      // "Notes" is found inside the earlier, longer "MyNotes".
      {L"MyNotes;Clock;Weather;Notes", L"Weather", L"Notes", true, -2},
      // Found with no ";" between them: distance 0.
      {L"NotesExtra;Clock", L"Notes", L"NotesExtra", true, 0},
      {L"Clock;Weather", L"Clock", L"Notes", false, 0},
      {L"Clock;Weather", L"notes", L"Clock", false, 0},  // letter case counts
      {L"", L"Page1", L"Page2", false, 0},
  };
  for (const DistanceCase& c : cases) {
    int steps = 99;
    SCOPED_TRACE(testing::Message() << "case " << &c - cases);
    EXPECT_EQ(c.found, ListDistance(c.list, c.from, c.to, &steps));
    if (c.found) {
      EXPECT_EQ(c.steps, steps);
    }
  }
}

// The k-th name lies k steps from the first, empty names holding places too.
TEST(ListNames, TheTextsBetweenSeparatorsAsListDistanceCountsThem) {
  const std::pair<const wchar_t*, std::vector<std::wstring>> cases[] = {
      {L"", {L""}},
      {L"Notes", {L"Notes"}},
      {L"Notes;Weather", {L"Notes", L"Weather"}},
      {L"Notes;;Weather", {L"Notes", L"", L"Weather"}},
      {L";Notes;", {L"", L"Notes", L""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "case " << &c - cases);
    EXPECT_EQ(c.second, ListNames(c.first));
  }
  const std::vector<std::wstring> names = ListNames(L"Clock;;Weather;Notes");
  for (size_t k = 0; k < names.size(); ++k) {
    if (names[k].empty()) continue;
    int steps = -1;
    ASSERT_TRUE(ListDistance(L"Clock;;Weather;Notes", L"Clock", names[k].c_str(), &steps));
    EXPECT_EQ(static_cast<int>(k), steps) << "name " << k;
  }
}

struct CountCase {
  const wchar_t* target;
  size_t wordLength;
  long count;
};

TEST(StepCount, OneOrTheNumberAfterTheWord) {
  const CountCase cases[] = {
      {L"Left", 4, 1},      {L"Left3", 4, 3},    {L"Left0", 4, 0},      {L"Left-2", 4, -2},
      {L"Leftx", 4, 0},     {L"Right", 5, 1},    {L"Right12", 5, 12},   {L"Right 4", 5, 4},
      // The number is read after the first characters, wherever the word is.
      {L"Left2Page", 4, 2}, {L"PageLeft", 4, 0}, {L"xRight", 5, 0},
      {L"Left99999999999", 4, 2147483647L},
  };
  for (const CountCase& c : cases) {
    EXPECT_EQ(c.count, StepCount(c.target, c.wordLength)) << "case " << &c - cases;
  }
}

}  // namespace
