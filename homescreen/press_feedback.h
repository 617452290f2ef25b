// Press feedback: a raised edge or a blended picture drawn into the window
// under the stylus, removed by a repaint.
#ifndef ORVA_HOMESCREEN_PRESS_FEEDBACK_H
#define ORVA_HOMESCREEN_PRESS_FEEDBACK_H

#include "platform/platform.h"

// show true: rect (screen coordinates) is converted in place to window's
// client coordinates and the feedback drawn; text names the registry value of
// the picture fallback (null: the page key's default value). show false:
// the window is invalidated without erasing; rect and text are null.
void ShowPressFeedback(HWND window, RECT* rect, const wchar_t* text, bool show);

#endif
