// How the fields of trace lines (tests/TRACE.md) are written, shared by the
// simulated device and by the Wine test helpers so both write the same text.
#ifndef ORVA_PLATFORM_COMMON_TRACE_TEXT_H
#define ORVA_PLATFORM_COMMON_TRACE_TEXT_H

#include <string>

// A text in double quotes with \" and \\ escaped. Line breaks, tabs and other
// control characters are written as \r \n \t and \xHH so that every effect
// stays on one line.
std::string TraceQuote(const std::string& utf8);
std::string TraceQuote(const wchar_t* text);  // UTF-16 code units; null is the empty text

// "0x" followed by lower-case hex digits.
std::string TraceHex(unsigned long value);

#endif
