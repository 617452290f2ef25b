// Shared by the Wine test helpers: lines in the trace format (tests/TRACE.md)
// appended to a log file that the Wine scenario runner reads afterwards.
#ifndef ORVA_TESTS_WINE_HELPER_LOG_H
#define ORVA_TESTS_WINE_HELPER_LOG_H

#include <string>

// UTF-16 text -> UTF-8 (unpaired surrogates become U+FFFD).
std::string HelperUtf8(const wchar_t* text);

// A text in double quotes with \" and \\ escaped and control characters
// written as \r \n \t \xHH, as every trace line writes texts.
std::string HelperQuote(const wchar_t* text);

// Appends line plus "\n" to the file at path (a Windows path), opening and
// closing it for this one line so several helpers can share one log.
bool HelperAppendLine(const wchar_t* path, const std::string& line);

#endif
