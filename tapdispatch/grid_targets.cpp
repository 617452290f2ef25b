// Grid targets: the hotspot rectangle divided into rows x columns lettered
// cells; the grid section of the panel definition file maps groups of cells
// to action texts.
//
// Limits: at most kMaxGridCells cells are laid out (cells 0 to 64 in
// numbering order; a larger grid lays out only those, so its later letters
// name no cell). The "dim" value and every cell list are used up to
// kGridTextLength characters; the rest is ignored.
#include "tapdispatch/grid_targets.h"

#include "platform/common/explanation.h"
#include "platform/common/explanation_text.h"
#include "platform/common/wide_text.h"
#include "settings/setting_source.h"

#include <cstdint>
#include <string>

// Reads "rows x columns" as a tokenizer on "x" does: runs of "x" separate
// tokens and leading ones are passed over. One number n means n x n; a column
// count below 1 falls back to the row count.
GridSize ParseGridSize(const std::wstring& text) {
  std::wstring tokens[2];
  size_t found = 0;
  size_t at = 0;
  while (found < 2) {
    at = text.find_first_not_of(L'x', at);
    if (at == std::wstring::npos) break;
    const size_t end = text.find(L'x', at);
    tokens[found++] = text.substr(at, end == std::wstring::npos ? std::wstring::npos : end - at);
    at = end;
  }
  GridSize size;
  if (found >= 1) size.rows = static_cast<int32_t>(WideToLong(tokens[0].c_str()));
  if (found >= 2) size.columns = static_cast<int32_t>(WideToLong(tokens[1].c_str()));
  if (found < 2 || size.columns < 1) size.columns = size.rows;
  return size;
}

namespace {

// The hotspot rectangle's coordinates are taken as they are; the sums wrap
// as on the device instead of overflowing.
LONG Offset(LONG origin, int64_t index, int64_t step) {
  return static_cast<LONG>(static_cast<uint32_t>(static_cast<int64_t>(origin) + index * step));
}

LONG Span(LONG from, LONG to) {
  return static_cast<LONG>(static_cast<uint32_t>(to) - static_cast<uint32_t>(from));
}

// Cells are numbered row by row from the top, left to right within a row.
// Rows below 1 lay out nothing (and divide nothing).
void LayOutCells(const GridSize& size, const RECT& area, GridCells& cells) {
  cells.count = 0;
  if (size.rows < 1) return;
  const int32_t cellWidth = Span(area.left, area.right) / size.columns;
  const int32_t cellHeight = Span(area.top, area.bottom) / size.rows;
  for (int64_t r = 0; r < size.rows; ++r) {
    for (int64_t c = 0; c < size.columns; ++c) {
      if (cells.count == kMaxGridCells) return;
      SetRect(&cells.cell[cells.count++], Offset(area.left, c, cellWidth),
              Offset(area.top, r, cellHeight), Offset(area.left, c + 1, cellWidth),
              Offset(area.top, r + 1, cellHeight));
    }
  }
}

// The letter of the last cell containing the point; 0 when none does.
wchar_t HitLetter(const GridCells& cells, POINT point) {
  wchar_t letter = 0;
  for (int k = 0; k < cells.count; ++k) {
    if (PtInRect(&cells.cell[k], point)) letter = static_cast<wchar_t>(kFirstCellLetter + k);
  }
  return letter;
}

void ExplainGridSize(const IniFile& definitions, const std::wstring& section, const std::wstring& sizeText,
                     const GridSize& size, const GridCells& cells) {
  if (!Explaining()) return;
  const long long total = static_cast<long long>(size.rows) * size.columns;
  ExplainLine(L"grid: [%ls], \"dim\" \"%ls\" (%ls) read as %d rows x %d columns: %ls%d cells%ls", section.c_str(),
              sizeText.c_str(), SettingSource(definitions).c_str(), static_cast<int>(size.rows),
              static_cast<int>(size.columns), size.rows < 1 ? L"no cells, " : L"", cells.count,
              total > cells.count && size.rows >= 1 ? L" laid out (a grid holds at most 65)" : L"");
}

void ExplainHit(wchar_t letter, POINT stylus, const GridCells& cells) {
  if (!Explaining()) return;
  if (letter == 0) {
    ExplainLine(L"grid: the stylus %d,%d is in no cell (outside them, or in the strip that rounded-down cell sizes "
                L"leave): the first entry of the section is taken",
                static_cast<int>(stylus.x), static_cast<int>(stylus.y));
    return;
  }
  ExplainLine(L"grid: the stylus %d,%d is in cell %lc %ls", static_cast<int>(stylus.x), static_cast<int>(stylus.y),
              static_cast<wint_t>(letter), RectText(cells.cell[letter - kFirstCellLetter]).c_str());
}

}  // namespace

std::wstring GridCellList(const IniEntry& entry) { return entry.key.substr(0, kGridTextLength); }

// The first entry of the selected grid section, other than "dim", whose cell
// list holds the hit letter (any entry when the letter is 0).
const IniEntry* FindGridEntry(IniFile& definitions, const std::wstring& section, wchar_t hitLetter) {
  if (!definitions.SelectSection(section.c_str())) return nullptr;
  for (const IniEntry* entry = definitions.CurrentEntry(); entry != nullptr;
       entry = definitions.NextEntry() ? definitions.CurrentEntry() : nullptr) {
    if (entry->key == L"dim") continue;
    if (hitLetter == 0 || GridCellList(*entry).find(hitLetter) != std::wstring::npos) return entry;
  }
  return nullptr;
}

// Union of the cells the list names, from the empty rectangle at the
// hotspot's top-left corner; letters naming no laid-out cell add nothing.
RECT GridTargetRect(const std::wstring& cellList, const GridCells& cells, const RECT& area) {
  RECT target;
  SetRect(&target, area.left, area.top, area.left, area.top);
  for (const wchar_t letter : cellList) {
    const int k = static_cast<int>(letter) - kFirstCellLetter;
    if (k >= 0 && k < cells.count) UnionRect(&target, &target, &cells.cell[k]);
  }
  return target;
}

void LayOutGrid(IniFile& definitions, const wchar_t* reference, const RECT& hotspotRect, GridLayout* grid) {
  grid->section = StripBrackets(reference != nullptr ? reference : L"");
  grid->sizeText =
      std::wstring(definitions.GetString(grid->section.c_str(), L"dim", L"")).substr(0, kGridTextLength);
  grid->size = ParseGridSize(grid->sizeText);
  LayOutCells(grid->size, hotspotRect, grid->cells);
}

bool ResolveGridTarget(IniFile& definitions, const wchar_t* reference, const RECT& hotspotRect,
                       POINT stylus, wchar_t* actionText, size_t capacity, RECT& targetRect) {
  GridLayout grid;
  LayOutGrid(definitions, reference, hotspotRect, &grid);
  const std::wstring& section = grid.section;
  const GridCells& cells = grid.cells;
  ExplainGridSize(definitions, section, grid.sizeText, grid.size, cells);

  if (!definitions.SelectSection(section.c_str())) {
    EXPLAIN(L"grid: \"%ls\" names the grid section [%ls], which \"%ls\" does not have: no grid entry",
            reference, section.c_str(), definitions.FilePath());
    return false;
  }
  const wchar_t letter = HitLetter(cells, stylus);
  ExplainHit(letter, stylus, cells);
  const IniEntry* entry = FindGridEntry(definitions, section, letter);
  if (entry == nullptr) {
    if (letter == 0) {
      EXPLAIN(L"grid: [%ls] has no entry besides \"dim\": no grid entry", section.c_str());
    } else {
      EXPLAIN(L"grid: no entry of [%ls] lists %lc (cell lists are read up to 15 characters, letter case counts): "
              L"no grid entry",
              section.c_str(), static_cast<wint_t>(letter));
    }
    return false;
  }
  EXPLAIN(L"grid: entry \"%ls\" (%ls) %ls: \"%ls\"", entry->key.c_str(), SettingSource(definitions, entry).c_str(),
          letter == 0 ? L"comes first" : L"lists the cell", entry->value.c_str());

  CopyText(actionText, capacity, entry->value.c_str());
  targetRect = GridTargetRect(GridCellList(*entry), cells, hotspotRect);
  return true;
}
