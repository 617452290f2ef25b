// The explanation lines of a grid's walk: the grid read, the cell hit, the
// entry taken.
#include "tapdispatch/grid_targets_explain.h"

#include "platform/common/explanation.h"
#include "platform/common/explanation_text.h"
#include "settings/setting_source.h"

#include <cwchar>

// Has to run before ResolveGridTarget selects the section again: SettingSource gets no entry here
// and goes by where the store's cursor stands.
void ExplainGridSize(const IniFile& definitions, const GridLayout& grid) {
  if (!Explaining()) return;
  const GridSize& size = grid.size;
  // Widened before multiplying, since 100000 x 100000 does not fit in 32 bits.
  const long long total = static_cast<long long>(size.rows) * size.columns;
  // A 9 x 9 grid totals 81 against 65 laid out and gets the closing remark. Rows of -2 make the
  // columns -2 too, a product of 4 above a count of 0, so the rows test is needed to keep the
  // remark away. The 65 in the text repeats kMaxGridCells.
  ExplainLine(L"grid: [%ls], \"dim\" \"%ls\" (%ls) read as %d rows x %d columns: %ls%d cells%ls", grid.section.c_str(),
              grid.sizeText.c_str(), SettingSource(definitions).c_str(), static_cast<int>(size.rows),
              static_cast<int>(size.columns), size.rows < 1 ? L"no cells, " : L"", grid.cells.count,
              total > grid.cells.count && size.rows >= 1 ? L" laid out (a grid holds at most 65)" : L"");
}

void ExplainNoGridSection(const IniFile& definitions, const wchar_t* reference, const std::wstring& section) {
  EXPLAIN(L"grid: \"%ls\" names the grid section [%ls], which \"%ls\" does not have: no grid entry", reference,
          section.c_str(), definitions.FilePath());
}

void ExplainHit(wchar_t letter, POINT stylus, const GridCells& cells) {
  if (!Explaining()) return;
  // Letter 0 must leave before the cell lookup below, where it would give index -65. An area 100
  // wide in 3 columns has cells of 33, so offset 99 falls in the strip.
  if (letter == 0) {
    ExplainLine(L"grid: the stylus %d,%d is in no cell (outside them, or in the strip that rounded-down cell sizes "
                L"leave): the first entry of the section is taken",
                static_cast<int>(stylus.x), static_cast<int>(stylus.y));
    return;
  }
  ExplainLine(L"grid: the stylus %d,%d is in cell %lc %ls", static_cast<int>(stylus.x), static_cast<int>(stylus.y),
              static_cast<wint_t>(letter), RectText(cells.cell[letter - kFirstCellLetter]).c_str());
}

void ExplainGridEntry(const IniFile& definitions, const std::wstring& section, wchar_t letter, const IniEntry* entry) {
  if (!Explaining()) return;
  if (entry != nullptr) {
    // The key is shown whole, though matching looks only at its first 15 characters
    // (kGridTextLength).
    ExplainLine(L"grid: entry \"%ls\" (%ls) %ls: \"%ls\"", entry->key.c_str(), SettingSource(definitions, entry).c_str(),
                letter == 0 ? L"comes first" : L"lists the cell", entry->value.c_str());
  } else if (letter == 0) {
    // Without a letter FindGridEntry accepts the first entry that is not "dim", so null means
    // there is none.
    ExplainLine(L"grid: [%ls] has no entry besides \"dim\": no grid entry", section.c_str());
  } else {
    ExplainLine(L"grid: no entry of [%ls] lists %lc (cell lists are read up to 15 characters, letter case counts): "
                L"no grid entry",
                section.c_str(), static_cast<wint_t>(letter));
  }
}
