// The text both XML bindings parse: the layout file's bytes, decoded to UTF-8
// by the layer itself and checked by rules both builds share, so that the two
// parsers are handed the same text and refuse the same files.
#ifndef ORVA_LAYOUTCACHE_LAYOUT_TEXT_H
#define ORVA_LAYOUTCACHE_LAYOUT_TEXT_H

#include <cstddef>
#include <cstdint>
#include <string>

#include "layoutcache/xml_document.h"

// The longest path the loader takes, in characters.
constexpr size_t kMaxLayoutPathLength = 255;

// Reads the file at path and makes it the text to parse: decoded to UTF-8
// without a byte-order mark or encoding declaration, a document type
// declaration that declares nothing blanked out. False, with refusal filled,
// when the file cannot be read or is refused.
bool ReadLayoutText(const wchar_t* path, std::string* text, XmlRefusal* refusal);

// A refusal at offset of UTF-8 text, with its 1-based line and column (in
// characters; CR LF, CR and LF each end a line).
XmlRefusal RefusalAt(XmlRefusalKind kind, const std::string& text, size_t offset,
                     std::wstring message);

// The UTF-16 text of UTF-8 bytes, for messages.
std::wstring WideOf(const char* utf8, size_t length);

#endif
