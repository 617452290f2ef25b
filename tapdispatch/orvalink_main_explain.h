// The explanation lines of Orvalink's start and dispatch (orvalink_main.cpp);
// with no receiver attached each returns at once.
#ifndef ORVA_TAPDISPATCH_ORVALINK_MAIN_EXPLAIN_H
#define ORVA_TAPDISPATCH_ORVALINK_MAIN_EXPLAIN_H

#include "platform/platform.h"

// The folders, the main settings, the screen and the stylus as taken at the
// start (fetches the special folders first: the line names them).
void ExplainStartUp(bool settingsRead, HWND stylusWindow);
void ExplainEmptyCommandLine(const wchar_t* message);
void ExplainGotoMissingArguments(const wchar_t* message);
// The #GOTO command line as read into gContext; hasCurrentPanel: argument 4
// named the current panel.
void ExplainGotoCommandLine(bool hasCurrentPanel);
void ExplainTapMissingPage(const wchar_t* panel, const wchar_t* message);
void ExplainTapCommandLine();

#endif
