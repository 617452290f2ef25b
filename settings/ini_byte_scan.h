// Finding an entry straight in a loaded file's bytes, without decoding the
// file or tabling its entries. Only for the files whose line syntax lies in
// single bytes (UTF-8, Windows-1252) and that hold no NUL, and for names of
// ASCII characters, which match only the ASCII bytes that decode to them in
// either coding. A line longer than one line piece is left to the full parse.
#ifndef ORVA_SETTINGS_INI_BYTE_SCAN_H
#define ORVA_SETTINGS_INI_BYTE_SCAN_H

#include <cstddef>

// An entry as found in the bytes; the section is the key when no header
// named one.
struct IniByteEntry {
  int line;  // from 1
  const unsigned char* sectionBegin;
  const unsigned char* sectionEnd;
  const unsigned char* keyBegin;
  const unsigned char* keyEnd;
  const unsigned char* valueBegin;
  const unsigned char* valueEnd;
};

enum class IniByteFind { kFound, kNone, kLongLine };

// The first entry of bytes[0, size) in the section with the key (any key
// when keySize is 0), names compared with a-z raised to A-Z. kLongLine when a
// line before the match is read in more than one piece.
IniByteFind FindByteEntry(const unsigned char* bytes, size_t size, const wchar_t* section, size_t sectionSize,
                          const wchar_t* key, size_t keySize, IniByteEntry* found);

// Bytes equal to the ASCII name of size characters, a-z raised to A-Z.
bool SameAsciiName(const unsigned char* begin, const unsigned char* end, const wchar_t* name, size_t size);

bool IsAscii(const wchar_t* text, size_t size);

// The length of a terminated text of ASCII characters; kNotAscii when one of
// its characters is not ASCII.
constexpr size_t kNotAscii = size_t(-1);
size_t AsciiLength(const wchar_t* text);

#endif
