// The taps command: one line per target of a panel page.
#ifndef ORVA_TOOLS_AUTHOR_TAPS_TABLE_H
#define ORVA_TOOLS_AUTHOR_TAPS_TABLE_H

#include <cstdio>
#include <string>

// The context must be started. 0 when the page has targets.
int PrintTapsTable(const std::wstring& panel, const std::wstring& page, FILE* out);

#endif
