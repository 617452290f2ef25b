// The single-byte code pages a layout file may be written in, besides UTF-8
// and UTF-16: US-ASCII, ISO-8859-1 to ISO-8859-9 and windows-1250 to
// windows-1258, named as in the XML declaration (letter case ignored).
#ifndef ORVA_LAYOUTCACHE_CODE_PAGES_H
#define ORVA_LAYOUTCACHE_CODE_PAGES_H

#include <cstddef>
#include <cstdint>

struct CodePage {
  const char* name;      // the encoding name the declaration gives
  uint16_t number;       // Windows' number of the code page
  const uint16_t* high;  // the characters of bytes 0x80..0xFF; 0: no character
};

// The code page of that name, or null when it is not one of them.
const CodePage* FindCodePage(const char* name, size_t length);

// All of them, for tests and documentation.
const CodePage* CodePagesBegin();
const CodePage* CodePagesEnd();

#endif
