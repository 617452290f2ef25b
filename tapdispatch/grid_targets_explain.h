// The explanation lines of a grid's walk (grid_targets.cpp), in the order of
// its steps; with no receiver attached each returns at once.
#ifndef ORVA_TAPDISPATCH_GRID_TARGETS_EXPLAIN_H
#define ORVA_TAPDISPATCH_GRID_TARGETS_EXPLAIN_H

#include "platform/platform.h"
#include "settings/ini_store.h"
#include "tapdispatch/grid_targets.h"

#include <string>

// The grid as laid out (the definitions' cursor on "dim" or past it).
void ExplainGridSize(const IniFile& definitions, const GridLayout& grid);
void ExplainNoGridSection(const IniFile& definitions, const wchar_t* reference, const std::wstring& section);
// The cell under the stylus (letter 0: none).
void ExplainHit(wchar_t letter, POINT stylus, const GridCells& cells);
// The grid entry taken for the letter (null: none).
void ExplainGridEntry(const IniFile& definitions, const std::wstring& section, wchar_t letter, const IniEntry* entry);

#endif
