// The well-formedness rules both XML bindings apply before their parser sees
// a layout, so that the two builds accept and refuse the same files and say
// why in the same words, with the same line and column. Parsers differ at
// the edges (one MSXML takes undeclared prefixes that another refuses,
// libxml2 counts depth from another level); these rules decide instead. On decoded UTF-8 text
// (layout_decoding.h) it checks:
//   - the document's structure: an optional XML declaration at the very
//     start, one root element, only white space, comments and processing
//     instructions around it; tags that close in order; quoted attribute
//     values without '<'; attributes named once; comments without "--";
//     no "]]>" in text; references to the five predefined entities and to
//     characters XML allows, nothing else;
//   - names by XML's name characters, each at most 50,000 bytes long (as
//     libxml2 takes them); the document type declaration: one
//     that names the root and declares nothing (`<!DOCTYPE Layout>`, also
//     with an internal subset that holds only white space, comments and
//     processing instructions) is taken and blanked out with spaces, since
//     the parsers refuse every DTD; an external identifier or any
//     declaration refuses the file;
//   - nesting: at most kMaxLayoutDepth levels, the root counting as one;
//   - namespaces: qualified names of one or two non-empty parts; every
//     prefix of an element or attribute declared in scope ("xml" always is);
//     "xmlns" never declared as a prefix or used on an element; "xml" bound
//     only to its own namespace, and that namespace and the one of "xmlns"
//     bound to no other prefix; no prefix undeclared with an empty value;
//     no two attributes with the same namespace and local name; no colon in
//     a processing instruction's target. A namespace name is not checked to
//     be a URI: the phone's MSXML takes any text there.
#ifndef ORVA_LAYOUTCACHE_LAYOUT_CHECK_H
#define ORVA_LAYOUTCACHE_LAYOUT_CHECK_H

#include <string>

#include "layoutcache/xml_document.h"

// Checks text; false, with refusal filled, when it is refused. An accepted
// document type declaration is blanked out in text.
bool CheckLayoutText(std::string* text, XmlRefusal* refusal);

#endif
