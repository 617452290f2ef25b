// Grid targets: one hotspot divided into lettered cells.
#ifndef ORVA_TAPDISPATCH_GRID_TARGETS_H
#define ORVA_TAPDISPATCH_GRID_TARGETS_H

#include "platform/platform.h"
#include "settings/ini_store.h"

#include <cstddef>

constexpr int kMaxGridCells = 65;

// Resolves `reference` (a value containing "[") against the grid section it
// names in `definitions`. On a grid entry, copies its value into actionText
// (capacity characters) and sets targetRect (cache coordinates); returns
// false when there is no grid entry.
bool ResolveGridTarget(IniFile& definitions, const wchar_t* reference, const RECT& hotspotRect,
                       POINT stylus, wchar_t* actionText, size_t capacity, RECT& targetRect);

#endif
