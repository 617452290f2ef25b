// The XML layer on the host: libxml2. The file is read through the device's
// file calls and parsed from memory, without network access, without entity
// substitution, without DTD loading and with libxml2's default limits on
// (no XML_PARSE_HUGE: depth at most kMaxLayoutDepth). A document type
// declaration stops the parser before its internal subset is read.
//
// Nodes belong to the document, so cursors hold plain pointers; copying one
// costs nothing.
#include "layoutcache/xml_document.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <vector>

#include "platform/common/text_decode.h"
#include "platform/platform.h"

static_assert(kMaxLayoutDepth == 256, "libxml2 without XML_PARSE_HUGE stops at depth 256");

namespace {

// libxml2 hands out UTF-8; the system's texts are UTF-16 code units.
std::wstring Utf8ToWide(const xmlChar* text) {
  if (text == nullptr) return std::wstring();
  return DecodeUtf8(text, std::strlen(reinterpret_cast<const char*>(text)));
}

std::wstring QualifiedName(const xmlChar* prefix, const xmlChar* name) {
  std::wstring out;
  if (prefix != nullptr) {
    out = Utf8ToWide(prefix);
    out.push_back(L':');
  }
  return out + Utf8ToWide(name);
}

// The attribute's value as DOM getAttribute gives it: the concatenated text
// of its children (character and predefined entity references are already
// replaced and white space normalised by the parser).
std::wstring AttributeText(const xmlAttr* attribute) {
  std::wstring out;
  for (const xmlNode* part = attribute->children; part != nullptr; part = part->next) {
    if (part->type == XML_TEXT_NODE) out += Utf8ToWide(part->content);
  }
  return out;
}

// Namespace declarations are attributes in the DOM, but libxml2 keeps them
// apart from the other attributes.
bool FindNamespaceDeclaration(const xmlNode* element, const std::wstring& name,
                              std::wstring* value) {
  for (const xmlNs* ns = element->nsDef; ns != nullptr; ns = ns->next) {
    std::wstring declared = ns->prefix ? L"xmlns:" + Utf8ToWide(ns->prefix) : L"xmlns";
    if (declared == name) {
      *value = Utf8ToWide(ns->href);
      return true;
    }
  }
  return false;
}

// Compares in UTF-8, as libxml2 holds the names: prefix ":" name.
bool HasQualifiedName(const xmlAttr* attribute, const std::string& wanted) {
  const char* name = reinterpret_cast<const char*>(attribute->name);
  const char* prefix =
      attribute->ns ? reinterpret_cast<const char*>(attribute->ns->prefix) : nullptr;
  if (prefix == nullptr) return wanted == name;
  const size_t prefixLength = std::strlen(prefix);
  return wanted.size() > prefixLength && wanted.compare(0, prefixLength, prefix) == 0 &&
         wanted[prefixLength] == ':' && wanted.compare(prefixLength + 1, std::string::npos, name) == 0;
}

int32_t CountChildNodes(const xmlNode* element) {
  int32_t count = 0;
  for (const xmlNode* child = element ? element->children : nullptr; child; child = child->next) {
    ++count;
  }
  return count;
}

bool ReadLayoutBytes(const wchar_t* path, std::vector<char>* bytes) {
  FILE* file = OpenDeviceFile(path, "rb");
  if (file == nullptr) return false;
  long size = (fseek(file, 0, SEEK_END) == 0) ? ftell(file) : -1;
  bool whole = size >= 0 && static_cast<unsigned long>(size) <= kMaxLayoutBytes &&
               fseek(file, 0, SEEK_SET) == 0;
  if (whole) {
    bytes->resize(static_cast<size_t>(size));
    whole = fread(bytes->data(), 1, bytes->size(), file) == bytes->size();
  }
  fclose(file);
  return whole;
}

void RefuseDocumentType(void* context, const xmlChar*, const xmlChar*, const xmlChar*) {
  auto* parser = static_cast<xmlParserCtxtPtr>(context);
  parser->_private = parser;  // marks the refusal
  xmlStopParser(parser);
}

xmlDocPtr ParseLayout(const std::vector<char>& bytes) {
  xmlParserCtxtPtr parser = xmlNewParserCtxt();
  if (parser == nullptr) return nullptr;
  parser->sax->internalSubset = RefuseDocumentType;
  parser->_private = nullptr;
  const int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
  xmlDocPtr document = xmlCtxtReadMemory(parser, bytes.data(), static_cast<int>(bytes.size()),
                                         nullptr, nullptr, options);
  bool refused = parser->_private != nullptr || !parser->wellFormed || !parser->nsWellFormed;
  xmlFreeParserCtxt(parser);
  if (document != nullptr && refused) {
    xmlFreeDoc(document);
    document = nullptr;
  }
  return document;
}

}  // namespace

XmlCursor::XmlCursor(const XmlCursor& other) = default;
XmlCursor& XmlCursor::operator=(const XmlCursor& other) = default;
XmlCursor::~XmlCursor() = default;

void XmlCursor::ReleaseAll() {
  element_ = nullptr;
  siblings_ = nullptr;
  node_ = nullptr;
  position_ = -1;
  childCount_ = 0;
}

// Positions only ever grow by one, so the node at the new position is the
// next sibling of the one before; position 0 is the first child.
void XmlCursor::TakeNodeAtPosition() {
  element_ = nullptr;
  if (siblings_ == nullptr) return;
  node_ = (position_ == 0) ? siblings_->children : (node_ ? node_->next : nullptr);
  if (node_ != nullptr && node_->type == XML_ELEMENT_NODE) element_ = node_;
  childCount_ = CountChildNodes(element_);
}

XmlCursor XmlCursor::FirstChild() const {
  XmlCursor child;
  if (element_ == nullptr) return child;
  child.siblings_ = element_;
  child.position_ = 0;
  child.TakeNodeAtPosition();
  return child;
}

std::wstring XmlCursor::TagName() const {
  if (element_ == nullptr) return std::wstring();
  return QualifiedName(element_->ns ? element_->ns->prefix : nullptr, element_->name);
}

std::wstring XmlCursor::Attribute(const wchar_t* name) const {
  std::wstring value;
  if (element_ == nullptr) return value;
  const std::string wanted = EncodeUtf8(name, std::wcslen(name));
  for (const xmlAttr* attribute = element_->properties; attribute; attribute = attribute->next) {
    if (HasQualifiedName(attribute, wanted)) return AttributeText(attribute);
  }
  FindNamespaceDeclaration(element_, std::wstring(name), &value);
  return value;
}

XmlDocument::XmlDocument() = default;

XmlDocument::~XmlDocument() {
  rootCursor_.ReleaseAll();
  root_ = nullptr;
  if (document_ != nullptr) xmlFreeDoc(document_);
  document_ = nullptr;
}

bool XmlDocument::Load(const wchar_t* path) {
  rootCursor_.ReleaseAll();
  root_ = nullptr;
  if (document_ != nullptr) xmlFreeDoc(document_);
  std::vector<char> bytes;
  document_ = ReadLayoutBytes(path, &bytes) ? ParseLayout(bytes) : nullptr;
  if (document_ != nullptr) root_ = xmlDocGetRootElement(document_);
  if (root_ == nullptr) return false;
  rootCursor_.element_ = root_;
  rootCursor_.childCount_ = CountChildNodes(root_);
  return true;
}
