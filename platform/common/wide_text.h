// Small wide-text helpers with one meaning on both builds. They stand in for
// the Microsoft C run-time calls (_wtol, _wcsicmp) and for swprintf, whose
// behaviour differs between the C libraries. Every helper that writes into a
// buffer is bounded by the buffer's capacity and always leaves it terminated.
#ifndef ORVA_PLATFORM_COMMON_WIDE_TEXT_H
#define ORVA_PLATFORM_COMMON_WIDE_TEXT_H

#include <cstdarg>
#include <cstddef>
#include <initializer_list>
#include <string>

// Capacities of the texts that the parts of the system hand each other,
// terminator included: most texts hold 255 characters, folders and settings
// paths 259.
constexpr size_t kTextCapacity = 256;
constexpr size_t kFolderCapacity = 260;

// Copies src into dest (capacity counts characters, terminator included),
// cutting what does not fit. A null src copies the empty text.
void CopyText(wchar_t* dest, size_t capacity, const wchar_t* src);

// Appends src to the text in dest, cutting what does not fit.
void AppendText(wchar_t* dest, size_t capacity, const wchar_t* src);

// The texts one after another into dest, cut as CopyText cuts (a null text
// adds nothing); what FormatText makes of "%ls%ls..." without its format's
// reading. Returns the length written.
size_t JoinText(wchar_t* dest, size_t capacity, std::initializer_list<const wchar_t*> texts);

// Formats into dest like swprintf (write %ls for wide texts), cutting the
// result to the capacity. Returns the length written.
size_t FormatText(wchar_t* dest, size_t capacity, const wchar_t* format, ...);
size_t FormatTextArgs(wchar_t* dest, size_t capacity, const wchar_t* format, va_list args);

// A number in decimal, as std::to_wstring writes it. (std::to_wstring itself
// would bring MinGW's own printf engine into the Windows programs.)
std::wstring DecimalText(long long number);
// The same digits written at out, not terminated (at most 20 characters);
// returns their end.
wchar_t* PutDecimal(wchar_t* out, long long number);

// Reads a signed decimal number as _wtol does: leading blanks (IsBlank), an
// optional sign, then digits up to the first other character; 0 without
// digits. Values beyond the signed 32-bit range saturate.
long WideToLong(const wchar_t* text);
// The same, and *end is set past the last character read (to text when no
// number was read).
long WideToLong(const wchar_t* text, const wchar_t** end);

// True when `part` occurs in `text` (exact, case-sensitive).
bool ContainsText(const wchar_t* text, const wchar_t* part);

// True when both texts are equal after the letters a-z are raised to A-Z.
bool EqualNoCase(const wchar_t* a, const wchar_t* b);

#endif
