// Grid targets: one hotspot divided into lettered cells.
#ifndef ORVA_TAPDISPATCH_GRID_TARGETS_H
#define ORVA_TAPDISPATCH_GRID_TARGETS_H

#include "platform/platform.h"
#include "settings/ini_store.h"

#include <cstddef>
#include <cstdint>
#include <string>

constexpr int kMaxGridCells = 65;
constexpr size_t kGridTextLength = 15;    // "dim" and cell lists are read up to this
constexpr wchar_t kFirstCellLetter = 65;  // "A"; later cells follow the character codes

struct GridSize {
  int32_t rows = 0;
  int32_t columns = 0;
};

struct GridCells {
  RECT cell[kMaxGridCells];
  int count = 0;  // cells laid out, numbered 0 to count - 1
};

// A grid as a tap lays it out over a hotspot rectangle: the section the
// reference names, its "dim" as read (cut to kGridTextLength), the size read
// from it and the cells.
struct GridLayout {
  std::wstring section;
  std::wstring sizeText;
  GridSize size;
  GridCells cells;
};
void LayOutGrid(IniFile& definitions, const wchar_t* reference, const RECT& hotspotRect, GridLayout* grid);

// Reads "rows x columns" as a tokenizer on "x" does; one number n means n x n.
GridSize ParseGridSize(const std::wstring& text);

// The cell list of a grid entry: its key, cut to kGridTextLength.
std::wstring GridCellList(const IniEntry& entry);

// The entry of the grid section (other than "dim") that a tap in the cell
// named hitLetter takes: the first whose cell list holds the letter, or the
// first of all when hitLetter is 0 (no cell). Null when none.
const IniEntry* FindGridEntry(IniFile& definitions, const std::wstring& section, wchar_t hitLetter);

// The feedback rectangle of a grid entry: the union of the cells its list
// names, from the empty rectangle at the hotspot's top-left corner.
RECT GridTargetRect(const std::wstring& cellList, const GridCells& cells, const RECT& area);

// Resolves `reference` (a value containing "[") against the grid section it
// names in `definitions`. On a grid entry, copies its value into actionText
// (capacity characters) and sets targetRect (cache coordinates); returns
// false when there is no grid entry.
bool ResolveGridTarget(IniFile& definitions, const wchar_t* reference, const RECT& hotspotRect,
                       POINT stylus, wchar_t* actionText, size_t capacity, RECT& targetRect);

#endif
