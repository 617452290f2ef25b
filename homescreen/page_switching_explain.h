// The explanation lines of a page switch (page_switching.cpp), in the order
// of its steps; with no receiver attached each returns at once.
#ifndef ORVA_HOMESCREEN_PAGE_SWITCHING_EXPLAIN_H
#define ORVA_HOMESCREEN_PAGE_SWITCHING_EXPLAIN_H

#include "platform/platform.h"

void ExplainPanelHostWindow(HWND window);
void ExplainAnotherPanel();
void ExplainNoPanelOrderList();
void ExplainPanelNotInOrder(const wchar_t* order, const wchar_t* currentPanel, const wchar_t* targetPanel);
void ExplainPanelSteps(const wchar_t* order, const wchar_t* currentPanel, const wchar_t* targetPanel, int steps);
void ExplainTargetPageNotInPages(const wchar_t* target, const wchar_t* targetPanel, const wchar_t* pages);
void ExplainCurrentPageNotInPages(const wchar_t* currentPage, const wchar_t* pages);
void ExplainPageSteps(const wchar_t* pages, const wchar_t* currentPage, const wchar_t* target, int steps);
// A run of steps for the target's "Left" or "Right" (word).
void ExplainSideSteps(const wchar_t* target, const wchar_t* word, int steps);
// A target holding none of "Page", "Left", "Right" sends no page keys.
void ExplainWhenNoPageWord(const wchar_t* target);

#endif
