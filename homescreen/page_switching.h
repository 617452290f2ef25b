// Page switching: moving the home screen's focus to another panel or page by
// sending it arrow keys.
#ifndef ORVA_HOMESCREEN_PAGE_SWITCHING_H
#define ORVA_HOMESCREEN_PAGE_SWITCHING_H

#include "platform/platform.h"

// The current page of the command-line form: a name that no page list holds,
// so the page move has no start position.
constexpr wchar_t kNoCurrentPage[] = L"None";

// currentPage is a writable buffer of at least 256 characters; it is
// overwritten with "Page1" when the focus moves to another panel. window may
// be null: the panel host window is then looked up. True when run to the end.
bool SwitchPanelPage(HWND window, const wchar_t* currentPanel, wchar_t* currentPage,
                     const wchar_t* targetPanel, const wchar_t* target);

#endif
