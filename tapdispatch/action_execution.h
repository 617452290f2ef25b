// Action execution: a page switch or a launch through the shell, framed by
// press feedback.
#ifndef ORVA_TAPDISPATCH_ACTION_EXECUTION_H
#define ORVA_TAPDISPATCH_ACTION_EXECUTION_H

#include "platform/platform.h"

void ExecuteAction(HWND stylusWindow, const wchar_t* hotspotId, const RECT& feedbackRect,
                   const wchar_t* actionText);

#endif
