// The XML layer on the host: libxml2. The layout's text (layout_text.h: read
// through the device's file calls, decoded and checked) is parsed from
// memory as UTF-8, without network access, without entity substitution,
// without DTD loading and with libxml2's default limits on. The shared check
// takes no document type declaration through, so one reaching the parser
// stops it before its internal subset is read.
//
// Nodes belong to the document, so cursors hold plain pointers; copying one
// costs nothing. Blank text between elements is not kept (no walk or search
// sees text) and short texts are stored in their nodes, which spares memory
// and time.
#include "layoutcache/xml_document.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstdio>
#include <cstring>
#include <cwchar>

#include "layoutcache/layout_text.h"
#include "platform/common/text_decode.h"

// libxml2 without XML_PARSE_HUGE takes 257 levels: the shared check's bound
// of kMaxLayoutDepth is the one that holds.
static_assert(kMaxLayoutDepth <= 256, "libxml2 without XML_PARSE_HUGE stops after depth 257");

namespace {

// libxml2 hands out UTF-8; the system's texts are UTF-16 code units. Most
// texts of a layout are ASCII, which widens as it is.
std::wstring Utf8ToWide(const xmlChar* text) {
  if (text == nullptr) return std::wstring();
  const xmlChar* end = text;
  while (*end != 0 && *end < 0x80) ++end;
  if (*end == 0) return std::wstring(text, end);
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
  const xmlNode* only = attribute->children;
  if (only != nullptr && only->next == nullptr && only->type == XML_TEXT_NODE) return Utf8ToWide(only->content);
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

enum class Match { kSame, kDifferent, kUnknown };

// Compares the UTF-8 text with the start of *wide while both are ASCII, and
// moves *wide past it when they are the same. kUnknown: a character beyond
// ASCII, which the caller compares the slow way.
Match MatchAscii(const xmlChar* utf8, const wchar_t** wide) {
  const wchar_t* w = *wide;
  for (; *utf8 != 0; ++utf8, ++w) {
    if (*utf8 >= 0x80 || static_cast<uint32_t>(*w) >= 0x80) return Match::kUnknown;
    if (*utf8 != static_cast<uint32_t>(*w)) return Match::kDifferent;
  }
  *wide = w;
  return Match::kSame;
}

// Whether prefix ":" name (or name alone without a prefix), as libxml2
// holds them in UTF-8, is exactly the wide text.
bool HasQualifiedName(const xmlChar* prefix, const xmlChar* name, const wchar_t* wanted) {
  const wchar_t* rest = wanted;
  Match match = Match::kSame;
  if (prefix != nullptr) {
    match = MatchAscii(prefix, &rest);
    if (match == Match::kSame && *rest++ != L':') return false;
  }
  if (match == Match::kSame) match = MatchAscii(name, &rest);
  if (match == Match::kSame) return *rest == 0;
  return match == Match::kUnknown && QualifiedName(prefix, name) == wanted;
}

bool IsNamed(const xmlAttr* attribute, const wchar_t* name) {
  // Most attributes differ from the wanted one in their first letter.
  if (attribute->ns == nullptr && attribute->name[0] < 0x80 && attribute->name[0] != static_cast<uint32_t>(name[0])) {
    return false;
  }
  return HasQualifiedName(attribute->ns ? attribute->ns->prefix : nullptr, attribute->name, name);
}

const xmlAttr* FindAttribute(const xmlNode* element, const wchar_t* name) {
  for (const xmlAttr* attribute = element->properties; attribute; attribute = attribute->next) {
    if (IsNamed(attribute, name)) return attribute;
  }
  return nullptr;
}

// The attribute's text node when its value is that one node (as the parser
// makes nearly every one), so that it can be read in place.
const xmlNode* OnlyText(const xmlAttr* attribute) {
  const xmlNode* text = attribute->children;
  return text != nullptr && text->next == nullptr && text->type == XML_TEXT_NODE ? text : nullptr;
}

xmlNode* Native(XmlNode* handle) { return reinterpret_cast<xmlNode*>(handle); }
XmlNode* Handle(xmlNode* node) { return reinterpret_cast<XmlNode*>(node); }

// Set by the document type callback: where the declaration stood.
struct ParseMarks {
  bool documentType = false;
  int line = 0;
};

void RefuseDocumentType(void* context, const xmlChar*, const xmlChar*, const xmlChar*) {
  auto* parser = static_cast<xmlParserCtxtPtr>(context);
  auto* marks = static_cast<ParseMarks*>(parser->_private);
  marks->documentType = true;
  marks->line = parser->input != nullptr ? parser->input->line : 0;
  xmlStopParser(parser);
}

std::wstring ErrorMessage(const xmlError* error) {
  std::wstring message = Utf8ToWide(reinterpret_cast<const xmlChar*>(error->message));
  while (!message.empty() && (message.back() == L'\n' || message.back() == L' ')) message.pop_back();
  return message;
}

XmlRefusal RefusalOfParser(xmlParserCtxtPtr parser, const ParseMarks& marks) {
  XmlRefusal refusal;
  if (marks.documentType) {
    refusal.kind = XmlRefusalKind::kDocumentType;
    refusal.line = marks.line;
    return refusal;
  }
  const xmlError* error = xmlCtxtGetLastError(parser);
  refusal.kind = XmlRefusalKind::kNotWellFormed;
  if (error == nullptr) return refusal;
  refusal.line = error->line;
  refusal.column = error->int2;
  refusal.message = ErrorMessage(error);
  if (error->domain == XML_FROM_NAMESPACE) refusal.kind = XmlRefusalKind::kNamespace;
  if (error->code == XML_ERR_UNKNOWN_ENCODING || error->code == XML_ERR_UNSUPPORTED_ENCODING ||
      error->code == XML_ERR_INVALID_ENCODING || error->domain == XML_FROM_I18N) {
    refusal.kind = XmlRefusalKind::kEncoding;
  }
  if (error->code == XML_ERR_INTERNAL_ERROR && refusal.message.find(L"depth") != std::wstring::npos) {
    refusal.kind = XmlRefusalKind::kTooDeep;
  }
  return refusal;
}

// Parses the bytes; on a refusal returns null and fills refusal.
xmlDocPtr ParseLayout(const std::string& text, XmlRefusal* refusal) {
  xmlParserCtxtPtr parser = xmlNewParserCtxt();
  if (parser == nullptr) {
    refusal->kind = XmlRefusalKind::kParserUnavailable;
    return nullptr;
  }
  ParseMarks marks;
  parser->sax->internalSubset = RefuseDocumentType;
  parser->_private = &marks;
  const int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_COMPACT | XML_PARSE_NOBLANKS;
  xmlDocPtr document = xmlCtxtReadMemory(parser, text.data(), static_cast<int>(text.size()),
                                         nullptr, "UTF-8", options);
  // Namespaces were checked by the shared rules; libxml2's own namespace
  // verdict also refuses a namespace name that is not a URI ("a b"), which
  // MSXML takes, so it is not looked at.
  const bool refused = marks.documentType || !parser->wellFormed || document == nullptr;
  if (refused) *refusal = RefusalOfParser(parser, marks);
  xmlFreeParserCtxt(parser);
  if (document != nullptr && refused) {
    xmlFreeDoc(document);
    document = nullptr;
  }
  return document;
}

}  // namespace

struct XmlDocument::Impl {
  xmlDocPtr document = nullptr;
};

XmlCursor::XmlCursor(const XmlCursor& other) = default;
XmlCursor& XmlCursor::operator=(const XmlCursor& other) = default;
XmlCursor::~XmlCursor() = default;

void XmlCursor::ReleaseAll() {
  node_ = nullptr;
  element_ = nullptr;
  walking_ = false;
}

void XmlCursor::TakeNode(XmlNode* node) {
  node_ = node;
  element_ = node != nullptr && Native(node)->type == XML_ELEMENT_NODE ? node : nullptr;
}

XmlCursor XmlCursor::FirstChild() const {
  XmlCursor child;
  if (element_ == nullptr) return child;
  child.walking_ = true;
  child.TakeNode(Handle(Native(element_)->children));
  return child;
}

void XmlCursor::Next() {
  if (walking_ && node_ != nullptr) TakeNode(Handle(Native(node_)->next));
}

std::wstring XmlCursor::TagName() const {
  if (element_ == nullptr) return std::wstring();
  const xmlNode* element = Native(element_);
  return QualifiedName(element->ns ? element->ns->prefix : nullptr, element->name);
}

bool XmlCursor::HasTag(const wchar_t* tag) const {
  if (element_ == nullptr) return false;
  const xmlNode* element = Native(element_);
  return HasQualifiedName(element->ns ? element->ns->prefix : nullptr, element->name, tag);
}

std::wstring XmlCursor::Attribute(const wchar_t* name) const {
  std::wstring value;
  if (element_ == nullptr) return value;
  const xmlNode* element = Native(element_);
  const xmlAttr* attribute = FindAttribute(element, name);
  if (attribute != nullptr) return AttributeText(attribute);
  FindNamespaceDeclaration(element, std::wstring(name), &value);
  return value;
}

// An attribute of one text node (as the parser makes nearly every one) is
// read in place.
int32_t XmlCursor::AttributeInt(const wchar_t* name, int32_t defaultValue) const {
  const xmlAttr* attribute = element_ ? FindAttribute(Native(element_), name) : nullptr;
  const xmlNode* text = attribute ? OnlyText(attribute) : nullptr;
  int32_t value = 0;
  if (text != nullptr) {
    return ReadAutoBaseInt(reinterpret_cast<const char*>(text->content), &value) ? value : defaultValue;
  }
  return ReadAutoBaseInt(Attribute(name).c_str(), &value) ? value : defaultValue;
}

namespace {

// The plain name is compared in place, byte for byte.
bool IsNamed(const xmlAttr* attribute, const XmlAttributeRead& read) {
  if (read.plain[0] == 0 || attribute->ns != nullptr) return IsNamed(attribute, read.name);
  const xmlChar* given = attribute->name;
  const char* wanted = read.plain;
  if (*given != static_cast<unsigned char>(*wanted)) return false;
  while (*given != 0 && *given == static_cast<unsigned char>(*wanted)) ++given, ++wanted;
  return *given == 0 && *wanted == 0;
}

}  // namespace

// One walk of the attributes finds each asked name's first attribute, as
// FindAttribute would. An attribute is taken for the first asked name it
// has (attributes are named once in a document); a name not found in the
// walk (a namespace declaration, a name asked twice, none) is read alone.
void XmlCursor::ReadAttributes(const XmlAttributeRead* reads, size_t count) const {
  constexpr size_t kAtOnce = 8;
  for (; count > kAtOnce; --count, ++reads) ReadEach(reads, 1);
  if (element_ == nullptr) return ReadEach(reads, count);
  const xmlAttr* found[kAtOnce] = {};
  size_t missing = count;
  for (const xmlAttr* attribute = Native(element_)->properties; attribute != nullptr && missing > 0;
       attribute = attribute->next) {
    for (size_t i = 0; i < count; ++i) {
      if (found[i] == nullptr && IsNamed(attribute, reads[i])) {
        found[i] = attribute;
        --missing;
        break;
      }
    }
  }
  for (size_t i = 0; i < count; ++i) {
    const xmlNode* text = found[i] != nullptr ? OnlyText(found[i]) : nullptr;
    if (text == nullptr) {
      ReadEach(reads + i, 1);
      continue;
    }
    if (reads[i].text != nullptr) *reads[i].text = Utf8ToWide(text->content);
    int32_t value = 0;
    if (reads[i].number != nullptr && ReadAutoBaseInt(reinterpret_cast<const char*>(text->content), &value)) {
      *reads[i].number = value;
    }
  }
}

std::vector<std::wstring> XmlCursor::AttributeNames() const {
  std::vector<std::wstring> names;
  if (element_ == nullptr) return names;
  const xmlNode* element = Native(element_);
  for (const xmlNs* ns = element->nsDef; ns != nullptr; ns = ns->next) {
    names.push_back(ns->prefix ? L"xmlns:" + Utf8ToWide(ns->prefix) : std::wstring(L"xmlns"));
  }
  for (const xmlAttr* attribute = element->properties; attribute; attribute = attribute->next) {
    names.push_back(QualifiedName(attribute->ns ? attribute->ns->prefix : nullptr, attribute->name));
  }
  return names;
}

int32_t XmlCursor::Line() const {
  if (element_ == nullptr) return 0;
  const long line = xmlGetLineNo(Native(element_));
  return line > 0 ? static_cast<int32_t>(line) : 0;
}

XmlDocument::XmlDocument() : impl_(new Impl) {}

XmlDocument::~XmlDocument() {
  rootCursor_.ReleaseAll();
  if (impl_->document != nullptr) xmlFreeDoc(impl_->document);
}

bool XmlDocument::Load(const wchar_t* path) {
  rootCursor_.ReleaseAll();
  refusal_ = XmlRefusal();
  if (impl_->document != nullptr) xmlFreeDoc(impl_->document);
  impl_->document = nullptr;
  std::string text;
  if (!ReadLayoutText(path, &text, &refusal_)) return false;
  impl_->document = ParseLayout(text, &refusal_);
  xmlNode* root = impl_->document ? xmlDocGetRootElement(impl_->document) : nullptr;
  if (root == nullptr) {
    if (refusal_.kind == XmlRefusalKind::kNone) Refuse(XmlRefusalKind::kNotWellFormed);
    return false;
  }
  rootCursor_.TakeNode(Handle(root));
  return true;
}
