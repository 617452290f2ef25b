// Reading a loaded file's entries straight from its bytes, one at a time,
// without decoding the file or tabling its entries. Only for the files whose
// line syntax lies in single bytes (UTF-8, Windows-1252) and that hold no NUL;
// a line longer than one line piece is left to the full parse.
#ifndef ORVA_SETTINGS_INI_BYTE_SCAN_H
#define ORVA_SETTINGS_INI_BYTE_SCAN_H

#include <cstddef>

// Where a scan stands: the next line to read and what is known before it.
struct IniScan {
  size_t at = 0;       // offset of the next line in the scanned bytes
  int line = 1;        // its number (from 1)
  size_t ordinal = 0;  // entries of the file before it
  const unsigned char* sectionBegin = nullptr;  // the last header's name
  const unsigned char* sectionEnd = nullptr;    // (none or empty: the key's own)
};

// An entry as found in the bytes; the section is the key when no header
// named one.
struct IniByteEntry {
  IniScan before;  // the scan standing at the entry's line
  const unsigned char* sectionBegin;
  const unsigned char* sectionEnd;
  const unsigned char* keyBegin;
  const unsigned char* keyEnd;
  const unsigned char* valueBegin;
  const unsigned char* valueEnd;
};

enum class IniScanStep { kEntry, kEnd, kLongLine };

// Reads on from scan to the next entry of bytes[0, size). kLongLine when a
// line on the way is read in more than one piece (scan then stands at it).
IniScanStep NextByteEntry(const unsigned char* bytes, size_t size, IniScan* scan, IniByteEntry* entry);

// Byte names equal to the ASCII name of size characters after raising a-z
// to A-Z. A byte of 0x80 or more never equals an ASCII character.
bool SameAsciiName(const unsigned char* begin, const unsigned char* end, const wchar_t* name, size_t size);

bool IsAscii(const unsigned char* begin, const unsigned char* end);
bool IsAscii(const wchar_t* text, size_t size);

#endif
