// The taps command: one line per target of a panel page.
#ifndef ORVA_TOOLS_AUTHOR_TAPS_TABLE_H
#define ORVA_TOOLS_AUTHOR_TAPS_TABLE_H

#include "tools/author/tap_targets.h"

#include <cstdio>
#include <string>

// What a tap's run did, from its trace: "launch ...", "#GOTO: n x VK_RIGHT
// ...", or "nothing".
std::string WhatItDoes(const TapRun& run);
// The run's own words for the decision: where the action came from, the
// grid's entry, and any hotspot under the stylus that was passed over.
std::string Why(const TapRun& run);
// The explanation lines the two read (the rest need not be kept).
bool DecisionLine(const wchar_t* line);

// The context must be started. 0 when the page has targets.
int PrintTapsTable(const std::wstring& panel, const std::wstring& page, FILE* out);

#endif
