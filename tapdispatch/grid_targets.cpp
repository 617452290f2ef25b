// Grid targets: the hotspot rectangle divided into rows x columns lettered
// cells; the grid section of the panel definition file maps groups of cells
// to action texts.
//
// Limits: at most kMaxGridCells cells are laid out (cells 0 to 64 in
// numbering order; a larger grid lays out only those, so its later letters
// name no cell). The "dim" value and every cell list are used up to
// kGridTextLength characters; the rest is ignored.
#include "tapdispatch/grid_targets.h"

#include "platform/common/wide_text.h"
#include "tapdispatch/grid_targets_explain.h"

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
  ExplainGridSize(definitions, grid);
  if (!definitions.SelectSection(grid.section.c_str())) {
    ExplainNoGridSection(definitions, reference, grid.section);
    return false;
  }
  const wchar_t letter = HitLetter(grid.cells, stylus);
  ExplainHit(letter, stylus, grid.cells);
  const IniEntry* entry = FindGridEntry(definitions, grid.section, letter);
  ExplainGridEntry(definitions, grid.section, letter, entry);
  if (entry == nullptr) return false;

  CopyText(actionText, capacity, entry->value.c_str());
  targetRect = GridTargetRect(GridCellList(*entry), grid.cells, hotspotRect);
  return true;
}
