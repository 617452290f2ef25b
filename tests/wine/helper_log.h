// Shared by the Wine test helpers: lines in the trace format (tests/TRACE.md)
// appended to a log file that the Wine scenario runner reads afterwards.
#ifndef ORVA_TESTS_WINE_HELPER_LOG_H
#define ORVA_TESTS_WINE_HELPER_LOG_H

#include <string>

// Texts in the lines are written with TraceQuote, as on the simulated device.
#include "platform/common/trace_text.h"

// Appends line plus "\n" to the file at path (a Windows path), opening and
// closing it for this one line so several helpers can share one log.
bool HelperAppendLine(const wchar_t* path, const std::string& line);

#endif
