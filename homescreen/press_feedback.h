// Press feedback: a raised edge or a blended picture drawn into the window
// under the stylus, removed by a repaint.
#ifndef ORVA_HOMESCREEN_PRESS_FEEDBACK_H
#define ORVA_HOMESCREEN_PRESS_FEEDBACK_H

#include "platform/platform.h"
#include "settings/path_macros.h"

class RegistryHelper;

// What the feedback reads besides its call's arguments.
struct PressFeedbackInputs {
  const wchar_t* settingsPath;  // the main settings file: [Click], read afresh on every show
  const wchar_t* panelName;     // panel and page of this tap: the page key of
  const wchar_t* pageName;      // the picture fallback
  RegistryHelper* registry;     // reads the picture fallback
  PathMacroFolders macroFolders;
};

// show true: rect (screen coordinates) is converted in place to window's
// client coordinates and the feedback drawn; text names the registry value of
// the picture fallback (null: the page key's default value). show false:
// the window is invalidated without erasing; rect and text are null.
void ShowPressFeedback(const PressFeedbackInputs& inputs, HWND window, RECT* rect, const wchar_t* text,
                       bool show);

#endif
