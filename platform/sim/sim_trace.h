// Helpers that format the fields of trace lines (tests/TRACE.md) the same way
// in every file of the simulated device.
#ifndef ORVA_PLATFORM_SIM_SIM_TRACE_H
#define ORVA_PLATFORM_SIM_SIM_TRACE_H

#include <string>

// A text in double quotes with \" and \\ escaped. Line breaks, tabs and other
// control characters are written as \r \n \t and \xHH so that every effect
// stays on one line.
std::string TraceQuote(const std::string& utf8);
std::string TraceQuote(const wchar_t* text);  // null is the empty text

// "0x" followed by lower-case hex digits.
std::string TraceHex(unsigned long value);

#endif
