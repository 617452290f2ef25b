// What counts as a blank (white space), with one meaning on both builds.
//
// The classification is that of the Windows C run time's iswspace, which the
// system's command line, _wtol-style and "%i"-style number reading follow on
// the device: the ASCII controls U+0009 to U+000D, the space U+0020, and the
// Unicode spaces U+00A0, U+1680, U+2000 to U+200A, U+2028, U+2029, U+202F,
// U+205F and U+3000. Not blanks: U+0085, U+180E, U+200B and U+FEFF. The host's
// C library answers differently (in the C locale it knows ASCII only), so
// neither build asks it.
#ifndef ORVA_PLATFORM_COMMON_BLANKS_H
#define ORVA_PLATFORM_COMMON_BLANKS_H

#include <string>

bool IsBlank(wchar_t c);

// The text without the blanks at either end. The text is UTF-8 or ASCII;
// only the ASCII blanks are removed, so no multi-byte character is cut.
std::string TrimBlanks(const std::string& text);

#endif
