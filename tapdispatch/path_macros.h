// Path macros: %WINDOWS%, %PROGRAMFILES% and friends, expanded to the device's
// special folders.
#ifndef ORVA_TAPDISPATCH_PATH_MACROS_H
#define ORVA_TAPDISPATCH_PATH_MACROS_H

#include <string>

// Expands the macros of text into gContext.macroResult and returns it
// (cut to its capacity); each call overwrites the buffer.
const wchar_t* ExpandPathMacros(const wchar_t* text);

// Replaces, left to right, every occurrence of pattern in subject; inserted
// replacements are never searched again.
void ReplaceAll(std::wstring& subject, const std::wstring& pattern, const std::wstring& replacement);

#endif
