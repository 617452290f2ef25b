// The XML declaration at the start of a layout ("<?xml version="1.0"
// encoding="..." standalone="..."?>"), read from bytes in which it is ASCII:
// the file's own bytes in an ASCII-based encoding, or its text as UTF-8.
#ifndef ORVA_LAYOUTCACHE_XML_DECLARATION_H
#define ORVA_LAYOUTCACHE_XML_DECLARATION_H

#include <cstddef>
#include <string>

struct XmlDeclaration {
  bool present = false;
  size_t end = 0;  // the offset just after "?>"
  // The encoding pseudo-attribute with the white space before it, as offsets;
  // the name itself as written. Empty when the declaration names none.
  size_t encodingBegin = 0;
  size_t encodingEnd = 0;
  std::string encoding;
  // Where and why a declaration is not well-formed.
  size_t errorAt = 0;
  std::wstring error;
};

// Reads the declaration that starts text, if any. False when text starts
// with one that is not well-formed (errorAt and error say where and why).
// Only version 1.0 is read.
bool ParseXmlDeclaration(const char* text, size_t size, XmlDeclaration* declaration);

#endif
