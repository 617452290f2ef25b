// The explanation lines of press feedback (press_feedback.cpp), in the order
// of its steps; with no receiver attached each returns at once.
#ifndef ORVA_HOMESCREEN_PRESS_FEEDBACK_EXPLAIN_H
#define ORVA_HOMESCREEN_PRESS_FEEDBACK_EXPLAIN_H

#include "platform/platform.h"
#include "settings/ini_store.h"

#include <cstdint>

// [Click] "Type" as read from settings (its last lookup).
void ExplainFeedbackType(const IniFile& settings, const wchar_t* type, bool none, bool button);
void ExplainButtonEdge(const RECT& rect);
// The picture from [Click] "Picture" (its last lookup in settings).
void ExplainSettingsPicture(const IniFile& settings, const wchar_t* picture);
// The picture from the page key's value named by text (null: its default).
void ExplainRegistryPicture(const wchar_t* text, const wchar_t* pageKey, const wchar_t* picture);
void ExplainFeedbackAlpha(const IniFile& settings, int32_t percent);
void ExplainBlend(const wchar_t* path, bool loaded, BYTE alpha, const RECT& rect);
void ExplainFeedbackRemoved(bool visible);

#endif
