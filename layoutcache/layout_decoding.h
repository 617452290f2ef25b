// Decoding a layout file's bytes to the UTF-8 text both parsers are given.
//
// A byte-order mark selects UTF-8, UTF-16LE or UTF-16BE. Without one, the
// encoding named by the XML declaration is read: UTF-8, US-ASCII,
// ISO-8859-1 to ISO-8859-9 or windows-1250 to windows-1258 (letter case
// ignored; code_pages.h); without a name, UTF-8. Refused, as an encoding
// fault: any other name, UTF-16 without its byte-order mark, a declaration
// naming another encoding than the mark, bytes not valid in the encoding
// (a byte a code page has no character for, ill-formed UTF-8 or UTF-16).
// Refused as not well-formed: a character that XML does not allow anywhere
// in a document (NUL and the other C0 controls but tab, LF and CR; U+FFFE,
// U+FFFF), wherever it stands.
//
// The decoded text carries no byte-order mark, and its encoding declaration
// is blanked out with spaces, so no parser decodes it a second time.
#ifndef ORVA_LAYOUTCACHE_LAYOUT_DECODING_H
#define ORVA_LAYOUTCACHE_LAYOUT_DECODING_H

#include <string>

#include "layoutcache/xml_document.h"

// Turns the bytes in text into the decoded text in place. False, with
// refusal filled, when the file is refused.
bool DecodeLayoutBytes(std::string* text, XmlRefusal* refusal);

#endif
