// A small read-only DOM layer over the home screen's layout file: load a file,
// find the first child element with a given tag and attribute text, walk the
// element children of an element in document order, and read tag names and
// attributes. It never changes or saves a document.
//
// Two bindings stand behind this one header: MSXML through COM on Windows
// (xml_binding/msxml/) and libxml2 on the host (xml_binding/libxml2/).
// Each defines the document's implementation struct and what the cursor's
// node handles stand for. Both give the same results for the same file:
// element children in document order, tag names as written (qualified names),
// attribute values as a DOM getAttribute returns them. Neither reads anything
// but the named file: no network, no DTD, no external entity.
//
// Both read the file themselves and hand their parser the text decoded and
// checked by rules they share (layout_text.h), so both take and refuse the
// same files. A document that cannot be loaded leaves no root; every search
// on it then finds nothing and every text is empty. Loading refuses, leaving
// no root:
//   - files that are not well-formed XML with namespaces (layout_check.h);
//   - document type declarations that declare anything or name an external
//     subset (DTDs are never read, so entity declarations can neither expand
//     nor name outside files); a bare <!DOCTYPE Layout> is taken;
//   - files larger than kMaxLayoutBytes and elements nested deeper than
//     kMaxLayoutDepth (the root counting as one), so memory stays bounded;
//   - encodings other than those of layout_decoding.h, and bytes not valid
//     in the file's encoding;
//   - paths that do not fit the loader's path buffer.
// Refusal() says why, in the same kinds on both builds.
#ifndef ORVA_LAYOUTCACHE_XML_DOCUMENT_H
#define ORVA_LAYOUTCACHE_XML_DOCUMENT_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

constexpr size_t kMaxLayoutBytes = 4u * 1024u * 1024u;
constexpr int kMaxLayoutDepth = 256;

// Why a load left no root.
enum class XmlRefusalKind {
  kNone,               // nothing was refused: the last load succeeded, or none was made
  kMissingFile,        // the file cannot be opened or read
  kNotWellFormed,      // not well-formed XML
  kDocumentType,       // a document type declaration that the layer does not read
  kTooLarge,           // more than kMaxLayoutBytes bytes
  kTooDeep,            // elements nested deeper than kMaxLayoutDepth
  kNamespace,          // an undeclared or misused namespace prefix, a malformed qualified name
  kEncoding,           // an encoding the layer does not read, or bytes not valid in it
  kPathTooLong,        // the path does not fit the loader's path buffer
  kParserUnavailable,  // the XML parser could not be started
};

struct XmlRefusal {
  XmlRefusalKind kind = XmlRefusalKind::kNone;
  int32_t line = 0;      // 1-based; 0 when not known
  int32_t column = 0;    // 1-based, in characters; 0 when not known
  std::wstring message;  // the parser's own words; may be empty
  // Where the element left open starts, when an end tag or the end of the
  // text finds it open (the place the author must mend); 0 otherwise.
  int32_t openLine = 0;
  int32_t openColumn = 0;
};

// The kind in a few plain words ("not well-formed", "too deep", ...).
const wchar_t* XmlRefusalKindText(XmlRefusalKind kind);

// One attribute asked of XmlCursor::ReadAttributes and where its value goes:
// text, when set, gets what Attribute(name) gives; number, when set, what
// AttributeInt(name, *number) gives (the number it holds is the default).
// Made once for many elements: the libxml2 binding compares the name in
// place as plain, the name when it is ASCII without a prefix (empty
// otherwise); the MSXML binding hands its component the name as prefixed:
// laid out once as a string that carries its length in bytes just before its
// text, the text on an 8-byte boundary (as MSXML's strings are), when it fits
// (empty with length 0 otherwise). Each build carries only its binding's.
struct XmlAttributeRead {
  XmlAttributeRead(const wchar_t* name, std::wstring* text, int32_t* number);
  const wchar_t* name;
  std::wstring* text;
  int32_t* number;
#if defined(_WIN32) || defined(_WIN32_WCE)
  struct alignas(8) Prefixed {
    uint32_t unused;
    uint32_t bytes;  // the text's length in bytes, without the terminator
    wchar_t text[32];
  } prefixed;
#else
  char plain[32];
#endif
};

#if defined(_WIN32) || defined(_WIN32_WCE)
// Lays name out as prefixed; false (laid out empty, length 0) when it does
// not fit.
bool LayOutPrefixed(const wchar_t* name, XmlAttributeRead::Prefixed* laid);
#endif

// The binding's node object as a cursor holds it: each binding file converts
// it to and from its own node type (an MSXML interface, a libxml2 node).
struct XmlNode;

// A value that stands on one node among the children of its parent. Copying a
// cursor takes a further reference on the objects it holds (COM rules);
// moving one hands its references over and leaves it empty. A walk goes from
// each node to its next sibling, so walking n children costs n.
class XmlCursor {
 public:
  XmlCursor() = default;  // the empty cursor
  XmlCursor(const XmlCursor& other);
  XmlCursor(XmlCursor&& other) noexcept;
  XmlCursor& operator=(const XmlCursor& other);
  XmlCursor& operator=(XmlCursor&& other) noexcept;
  ~XmlCursor();

  // A cursor on the first of this element's child nodes (of any type); the
  // empty cursor when this cursor has no element.
  XmlCursor FirstChild() const;
  // True when parent has no element or this cursor, walking parent's child
  // nodes, has passed the last of them.
  bool AtEnd(const XmlCursor& parent) const;
  // Moves to the next sibling node; does nothing on a cursor that is not
  // walking a list of child nodes (the root cursor, the empty cursor).
  void Next();

  // The tag name as written (prefix:name); empty without an element.
  std::wstring TagName() const;
  // True when there is an element and its tag name is exactly tag; the same
  // as TagName() == tag, without making the text.
  bool HasTag(const wchar_t* tag) const;
  // The attribute's text; empty without an element or attribute.
  std::wstring Attribute(const wchar_t* name) const;
  // The attribute read as one integer with automatic base, as "%i" does
  // (0x1F is 31, 017 is 15, 12px is 12); defaultValue when no number starts
  // the text. Numbers beyond the signed 32-bit range saturate.
  int32_t AttributeInt(const wchar_t* name, int32_t defaultValue) const;
  // Several attributes at once, each read as Attribute or AttributeInt reads
  // it alone; the binding may find them all in one walk of the attributes.
  void ReadAttributes(const XmlAttributeRead* reads, size_t count) const;

  bool HasElement() const { return element_ != nullptr; }

  // The names of the element's attributes as written, namespace declarations
  // included, in document order where the binding keeps it; empty without an
  // element. The authoring tools look for names that differ only in letter
  // case from the ones the cache builder reads.
  std::vector<std::wstring> AttributeNames() const;
  // The line of the file where the element starts (from 1); 0 without an
  // element or where the binding keeps no lines (MSXML's DOM has none).
  int32_t Line() const;

 private:
  friend class XmlDocument;
  void TakeNode(XmlNode* node);  // takes over the reference on node
  void ReleaseAll();
  void ReadEach(const XmlAttributeRead* reads, size_t count) const;  // one Attribute or AttributeInt each

  XmlNode* node_ = nullptr;     // the node the cursor stands on, of any type
  XmlNode* element_ = nullptr;  // the binding's element object of node_ when it is an element
  bool walking_ = false;        // walking a list of child nodes
};

// Owns one loaded document; lives for one rebuild of the hotspot cache.
class XmlDocument {
 public:
  XmlDocument();
  ~XmlDocument();
  XmlDocument(const XmlDocument&) = delete;
  XmlDocument& operator=(const XmlDocument&) = delete;

  // Loads and parses the whole file; true on success. On failure there is no
  // root and Refusal() says why.
  bool Load(const wchar_t* path);
  XmlCursor RootCursor() const { return rootCursor_; }
  // Why the last Load left no root; kind kNone after a load that succeeded.
  const XmlRefusal& Refusal() const { return refusal_; }
  // The first direct element child of parent whose tag equals tag and whose
  // attribute attributeName equals attributeValue (both compared exactly);
  // the empty cursor when none.
  XmlCursor FindChild(const XmlCursor& parent, const wchar_t* tag, const wchar_t* attributeName,
                      const wchar_t* attributeValue) const;

 private:
  struct Impl;  // the binding's document and its own state
  void Refuse(XmlRefusalKind kind, int32_t line = 0, int32_t column = 0,
              std::wstring message = std::wstring());

  std::unique_ptr<Impl> impl_;
  XmlCursor rootCursor_;
  XmlRefusal refusal_;
};

// Reads one integer from the start of text as "%i" does; false when no number
// starts the text. Shared by both bindings (the host reads UTF-8 in place).
bool ReadAutoBaseInt(const wchar_t* text, int32_t* value);
bool ReadAutoBaseInt(const char* text, int32_t* value);

#endif
