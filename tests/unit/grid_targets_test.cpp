#include "tapdispatch/grid_targets.h"

#include "tests/unit/explanation_capture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

RECT Rect(LONG left, LONG top, LONG right, LONG bottom) {
  RECT r;
  SetRect(&r, left, top, right, bottom);
  return r;
}

void ExpectRect(const RECT& actual, const RECT& expected, const std::string& what) {
  EXPECT_EQ(actual.left, expected.left) << what;
  EXPECT_EQ(actual.top, expected.top) << what;
  EXPECT_EQ(actual.right, expected.right) << what;
  EXPECT_EQ(actual.bottom, expected.bottom) << what;
}

struct GridResult {
  bool found = false;
  std::wstring action;
  RECT target = {-1, -1, -1, -1};
};

GridResult Resolve(const std::wstring& definitionText, const wchar_t* reference, RECT hotspot,
                   LONG x, LONG y) {
  IniFile definitions;
  definitions.LoadText(definitionText);
  GridResult result;
  wchar_t action[256] = L"untouched";
  result.found = ResolveGridTarget(definitions, reference, hotspot, POINT{x, y}, action, 256,
                                   result.target);
  result.action = action;
  return result;
}

const wchar_t kKeypad[] =
    L"[Keypad]\r\ndim=3x4\r\nAE=open1\r\nFG=open2\r\nG=open3\r\n";

TEST(GridTargetsTest, ThreeByFourExampleTakesTheFirstEntryListingTheCell) {
  const GridResult r = Resolve(kKeypad, L"[Keypad]", Rect(0, 0, 120, 90), 65, 40);
  ASSERT_TRUE(r.found);
  EXPECT_EQ(r.action, L"open2");
  ExpectRect(r.target, Rect(30, 30, 90, 60), "FG");
}

struct LetterCase {
  LONG x, y;
  const wchar_t* action;
  RECT target;
};

// Cells of (0,0,120,90) at 3x4 are 30 by 30; letters run row by row.
TEST(GridTargetsTest, CellsAreLetteredRowByRowWithInclusiveTopLeftEdges) {
  const std::wstring text =
      L"[Pad]\r\ndim=3x4\r\nA=a\r\nD=d\r\nE=e\r\nL=l\r\nBC=bc\r\n";
  const LetterCase cases[] = {
      {0, 0, L"a", Rect(0, 0, 30, 30)},        // top-left corner is inside
      {29, 29, L"a", Rect(0, 0, 30, 30)},
      {30, 0, L"bc", Rect(30, 0, 90, 30)},     // right edge of A belongs to B
      {119, 0, L"d", Rect(90, 0, 120, 30)},
      {0, 30, L"e", Rect(0, 30, 30, 60)},      // bottom edge of A belongs to E
      {119, 89, L"l", Rect(90, 60, 120, 90)},
  };
  for (const LetterCase& c : cases) {
    const GridResult r = Resolve(text, L"[Pad]", Rect(0, 0, 120, 90), c.x, c.y);
    const std::string what = "at " + std::to_string(c.x) + "," + std::to_string(c.y);
    ASSERT_TRUE(r.found) << what;
    EXPECT_EQ(r.action, c.action) << what;
    ExpectRect(r.target, c.target, what);
  }
}

struct DimCase {
  const wchar_t* dim;
  RECT cellA;  // the target of the entry "A"
};

// "dim" n means n x n; a column count below 1 falls back to the rows; runs of
// "x" separate like a tokenizer; only lower-case "x" separates.
TEST(GridTargetsTest, ParsesTheSizeLikeATokenizerOnX) {
  const DimCase cases[] = {
      {L"3", Rect(0, 0, 40, 30)},     {L"3x0", Rect(0, 0, 40, 30)},
      {L"3x-1", Rect(0, 0, 40, 30)},  {L"3x", Rect(0, 0, 40, 30)},
      {L"x3x4", Rect(0, 0, 30, 30)},  {L"3xx4", Rect(0, 0, 30, 30)},
      {L"3x4x5", Rect(0, 0, 30, 30)}, {L"2X4", Rect(0, 0, 60, 45)},  // "2X4" reads 2
      {L" 3 x 4 ", Rect(0, 0, 30, 30)},
  };
  for (const DimCase& c : cases) {
    const std::wstring text = L"[G]\r\ndim=" + std::wstring(c.dim) + L"\r\nA=a\r\n";
    const GridResult r = Resolve(text, L"[G]", Rect(0, 0, 120, 90), 1, 1);
    const std::string what(c.dim, c.dim + std::wcslen(c.dim));
    ASSERT_TRUE(r.found) << what;
    ExpectRect(r.target, c.cellA, what);
  }
}

// 100 wide in 3 columns: cells 33 wide, the strip x 99 belongs to no cell,
// so the first entry other than "dim" is taken.
TEST(GridTargetsTest, TheRoundingStripHitsNoCell) {
  const std::wstring text = L"[Row]\r\ndim=1x3\r\nA=first\r\nC=third\r\n";
  const GridResult inCell = Resolve(text, L"[Row]", Rect(0, 0, 100, 30), 98, 5);
  EXPECT_EQ(inCell.action, L"third");
  ExpectRect(inCell.target, Rect(66, 0, 99, 30), "C");
  const GridResult strip = Resolve(text, L"[Row]", Rect(0, 0, 100, 30), 99, 5);
  ASSERT_TRUE(strip.found);
  EXPECT_EQ(strip.action, L"first");
  ExpectRect(strip.target, Rect(0, 0, 33, 30), "strip");
}

// Without a usable size no cell is laid out: the first entry is taken with
// an empty target rectangle.
TEST(GridTargetsTest, MissingOrZeroRowsTakesTheFirstEntryWithNoRectangle) {
  const wchar_t* const texts[] = {
      L"[G]\r\nAB=first\r\nC=second\r\n",
      L"[G]\r\ndim=0x4\r\nAB=first\r\nC=second\r\n",
      L"[G]\r\ndim=-2\r\nAB=first\r\nC=second\r\n",
      L"[G]\r\ndim=abc\r\nAB=first\r\nC=second\r\n",
  };
  for (const wchar_t* text : texts) {
    const GridResult r = Resolve(text, L"[G]", Rect(10, 20, 130, 110), 50, 50);
    ASSERT_TRUE(r.found);
    EXPECT_EQ(r.action, L"first");
    ExpectRect(r.target, Rect(10, 20, 10, 20), "empty at the hotspot corner");
  }
}

// "Dim" gives the size (lookups ignore case) and is still walked as a cell
// list holding "D", "i" and "m"; only "dim" in exact case is skipped.
TEST(GridTargetsTest, DimInOtherCaseIsAlsoACellList) {
  const std::wstring text = L"[G]\r\nDim=2\r\nD=d\r\n";
  const GridResult r = Resolve(text, L"[G]", Rect(0, 0, 100, 100), 75, 75);
  ASSERT_TRUE(r.found);
  EXPECT_EQ(r.action, L"2");
  ExpectRect(r.target, Rect(50, 50, 100, 100), "Dim names cell D");
  EXPECT_FALSE(Resolve(text, L"[G]", Rect(0, 0, 100, 100), 5, 5).found);  // none lists A
}

TEST(GridTargetsTest, AUnionOfCornersCoversTheWholeHotspot) {
  const std::wstring text = L"[G]\r\ndim=2x2\r\nAD=diagonal\r\n";
  const GridResult r = Resolve(text, L"[G]", Rect(10, 20, 110, 80), 20, 30);
  ASSERT_TRUE(r.found);
  EXPECT_EQ(r.action, L"diagonal");
  ExpectRect(r.target, Rect(10, 20, 110, 80), "AD");
}

// Letters that name no laid-out cell (lower case, beyond the grid) add
// nothing but do not stop a match.
TEST(GridTargetsTest, LettersOutsideTheGridAddNothing) {
  const std::wstring text = L"[G]\r\ndim=2x2\r\nzqBZ=b\r\n";
  const GridResult r = Resolve(text, L"[G]", Rect(0, 0, 100, 100), 60, 10);
  ASSERT_TRUE(r.found);
  EXPECT_EQ(r.action, L"b");
  ExpectRect(r.target, Rect(50, 0, 100, 50), "only B");
}

// Past "Z" the names follow the character codes: cell 26 is "[", 32 is "a".
TEST(GridTargetsTest, CellsBeyondZFollowTheCharacterCodes) {
  const std::wstring text = L"[G]\r\ndim=5x8\r\nZ=z\r\nq[=bracket\r\na=small\r\n";
  const RECT area = Rect(0, 0, 80, 50);  // cells 10 by 10
  const GridResult z = Resolve(text, L"[G]", area, 15, 35);  // row 3, column 1: cell 25
  EXPECT_EQ(z.action, L"z");
  const GridResult bracket = Resolve(text, L"[G]", area, 25, 35);  // cell 26
  EXPECT_EQ(bracket.action, L"bracket");
  ExpectRect(bracket.target, Rect(20, 30, 30, 40), "[");
  const GridResult small = Resolve(text, L"[G]", area, 5, 45);  // row 4, column 0: cell 32
  EXPECT_EQ(small.action, L"small");
  ExpectRect(small.target, Rect(0, 40, 10, 50), "a");
}

// A grid of more than 65 cells lays out cells 0 to 64 only; a tap beyond
// them hits no cell, so the first entry is taken.
TEST(GridTargetsTest, HugeGridsLayOutTheFirst65Cells) {
  const std::wstring text = L"[G]\r\ndim=10x10\r\nA=first\r\n" + std::wstring(1, wchar_t(65 + 64)) +
                            L"=last\r\n" + std::wstring(1, wchar_t(65 + 65)) + L"=beyond\r\n";
  const RECT area = Rect(0, 0, 100, 100);
  const GridResult last = Resolve(text, L"[G]", area, 45, 65);  // cell 64
  EXPECT_EQ(last.action, L"last");
  ExpectRect(last.target, Rect(40, 60, 50, 70), "cell 64");
  const GridResult beyond = Resolve(text, L"[G]", area, 55, 65);  // cell 65, not laid out
  EXPECT_EQ(beyond.action, L"first");
  const GridResult vast = Resolve(L"[G]\r\ndim=2000000000x2000000000\r\nB=b\r\n", L"[G]",
                                  area, 0, 0);
  EXPECT_EQ(vast.action, L"b");  // cells of no area hold no point
}

// The size and the cell lists are used up to 15 characters.
TEST(GridTargetsTest, SizeAndCellListsAreBoundedTo15Characters) {
  // "dim" cut to "000000000000002": 2 x 2 rather than 2 x 1.
  const std::wstring text = L"[G]\r\ndim=000000000000002x1\r\nD=d\r\n";
  const GridResult r = Resolve(text, L"[G]", Rect(0, 0, 100, 100), 75, 75);
  EXPECT_EQ(r.action, L"d");
  ExpectRect(r.target, Rect(50, 50, 100, 100), "D of 2x2");
  // The 16th letter of a cell list is not read.
  const std::wstring cut = L"[G]\r\ndim=2x2\r\nAAAAAAAAAAAAAAAD=long\r\nD=d\r\n";
  const GridResult d = Resolve(cut, L"[G]", Rect(0, 0, 100, 100), 75, 75);
  EXPECT_EQ(d.action, L"d");
}

struct ReferenceCase {
  const wchar_t* reference;
  bool found;
};

TEST(GridTargetsTest, TheReferenceIsStrippedOfOuterBrackets) {
  const std::wstring text = L"[Keypad]\r\ndim=1\r\nA=key\r\n[Key[pad]\r\ndim=1\r\nA=inner\r\n";
  const ReferenceCase cases[] = {
      {L"[Keypad]", true}, {L"[[Keypad]]", true}, {L"Keypad]", true},
      {L"[Nope]", false},  {L"[]", false},
  };
  for (const ReferenceCase& c : cases) {
    const GridResult r = Resolve(text, c.reference, Rect(0, 0, 10, 10), 1, 1);
    EXPECT_EQ(r.found, c.found) << std::string(c.reference, c.reference + std::wcslen(c.reference));
    if (c.found) {
      EXPECT_EQ(r.action, L"key");
    }
  }
  EXPECT_EQ(Resolve(text, L"[Key[pad]", Rect(0, 0, 10, 10), 1, 1).action, L"inner");
}

TEST(GridTargetsTest, NoEntryBeyondDimFindsNothing) {
  const GridResult r = Resolve(L"[G]\r\ndim=2\r\n", L"[G]", Rect(0, 0, 10, 10), 1, 1);
  EXPECT_FALSE(r.found);
  EXPECT_EQ(r.action, L"untouched");
  const GridResult miss = Resolve(L"[G]\r\ndim=2\r\nB=b\r\n", L"[G]", Rect(0, 0, 10, 10), 1, 1);
  EXPECT_FALSE(miss.found);  // cell A hit, no entry lists it
}

// The grid says which section and size it read, the cell under the stylus,
// and the entry it took or why there is none.
TEST(GridTargetsTest, ExplainsTheGridItRead) {
  struct Case {
    const wchar_t* text;
    const wchar_t* reference;
    LONG x, y;
    std::vector<std::wstring> lines;
  };
  const Case cases[] = {
      {kKeypad, L"[Keypad]", 65, 40,
       {L"grid: [Keypad], \"dim\" \"3x4\" (line 2) read as 3 rows x 4 columns: 12 cells",
        L"grid: the stylus 65,40 is in cell G (60,30)-(90,60)",
        L"grid: entry \"FG\" (line 4) lists the cell: \"open2\""}},
      {L"[Pad]\r\ndim=abc\r\nA=a\r\n", L"[Pad]", 5, 5,
       {L"grid: [Pad], \"dim\" \"abc\" (line 2) read as 0 rows x 0 columns: no cells, 0 cells",
        L"grid: the stylus 5,5 is in no cell (outside them, or in the strip that rounded-down cell sizes leave): "
        L"the first entry of the section is taken",
        L"grid: entry \"A\" (line 3) comes first: \"a\""}},
      {L"[Pad]\r\ndim=9x9\r\nB=b\r\n", L"[Pad]", 1, 1,
       {L"grid: [Pad], \"dim\" \"9x9\" (line 2) read as 9 rows x 9 columns: 65 cells laid out (a grid holds at most "
        L"65)",
        L"grid: the stylus 1,1 is in cell A (0,0)-(13,10)",
        L"grid: no entry of [Pad] lists A (cell lists are read up to 15 characters, letter case counts): no grid "
        L"entry"}},
      {kKeypad, L"[KeyPadd]", 65, 40,
       {L"grid: [KeyPadd], \"dim\" \"\" (not set) read as 0 rows x 0 columns: no cells, 0 cells",
        L"grid: \"[KeyPadd]\" names the grid section [KeyPadd], which \"\" does not have: no grid entry"}},
  };
  for (const Case& c : cases) {
    ExplanationCapture capture;
    Resolve(c.text, c.reference, Rect(0, 0, 120, 90), c.x, c.y);
    EXPECT_EQ(capture.Missing(c.lines), "") << "case " << &c - cases;
  }
}

}  // namespace
