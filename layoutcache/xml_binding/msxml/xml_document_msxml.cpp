// The XML layer on Windows: the MSXML DOM document through COM.
//
// Status codes are not examined: a failed call shows up as a missing object,
// and every missing object is treated as absence. The layer reads and checks
// the file itself (layout_text.h), as the libxml2 binding does, and hands the
// component the decoded text as bytes, so both bindings parse the same text by
// the same rules. The document is still told never to read anything else:
// no external resolution, no validation, DTDs prohibited, and a depth limit
// just beyond the shared check's. A component that ignores the DTD
// prohibition is caught after the load: a document that came with a
// document type leaves no root.
#include "layoutcache/xml_document.h"

#include "platform/xml_component.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>

#include "layoutcache/layout_text.h"

namespace {

// The class and interface identifiers of the DOM document, declared here so
// the layer does not depend on the toolchain's uuid library carrying them.
const CLSID kClsidDomDocument = {0x2933BF90, 0x7B36, 0x11D2,
                                 {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}};
const IID kIidDomDocument = {0x2933BF81, 0x7B36, 0x11D2,
                             {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}};
const IID kIidDomDocument2 = {0x2933BF95, 0x7B36, 0x11D2,
                              {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}};
const IID kIidDomElement = {0x2933BF86, 0x7B36, 0x11D2,
                            {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}};

const size_t kAnsiPathBytes = 256;
const int kWidePathCapacity = 260;

// Out of memory in the layer: nothing would catch it, the run ends.
[[noreturn]] void OutOfMemory() { std::abort(); }

template <typename T>
void ReleaseObject(T*& object) {
  if (object != nullptr) object->Release();
  object = nullptr;
}

void SetBoolProperty(IXMLDOMDocument2* document, const wchar_t* name, bool on) {
  BSTR property = SysAllocString(name);
  VARIANT value;
  VariantInit(&value);
  value.vt = VT_BOOL;
  value.boolVal = on ? VARIANT_TRUE : VARIANT_FALSE;
  if (property != nullptr) document->setProperty(property, value);
  SysFreeString(property);
}

void SetNumberProperty(IXMLDOMDocument2* document, const wchar_t* name, long number) {
  BSTR property = SysAllocString(name);
  VARIANT value;
  VariantInit(&value);
  value.vt = VT_I4;
  value.lVal = number;
  if (property != nullptr) document->setProperty(property, value);
  SysFreeString(property);
}

// Switches off everything that would read beyond the named file.
void ConfigureSafeLoading(IXMLDOMDocument* document) {
  document->put_resolveExternals(VARIANT_FALSE);
  document->put_validateOnParse(VARIANT_FALSE);
  IXMLDOMDocument2* document2 = nullptr;
  document->QueryInterface(kIidDomDocument2, reinterpret_cast<void**>(&document2));
  if (document2 == nullptr) return;
  SetBoolProperty(document2, L"ProhibitDTD", true);
  SetNumberProperty(document2, L"MaxElementDepth", kMaxLayoutDepth + 1);
  ReleaseObject(document2);
}

IXMLDOMElement* AsElement(XmlNode* handle) { return reinterpret_cast<IXMLDOMElement*>(handle); }
IXMLDOMNode* AsNode(XmlNode* handle) { return reinterpret_cast<IXMLDOMNode*>(handle); }
XmlNode* Handle(IUnknown* object) { return reinterpret_cast<XmlNode*>(object); }

void ReleaseHandle(XmlNode*& handle) {
  if (handle != nullptr) reinterpret_cast<IUnknown*>(handle)->Release();
  handle = nullptr;
}

void AddRefHandle(XmlNode* handle) {
  if (handle != nullptr) reinterpret_cast<IUnknown*>(handle)->AddRef();
}

// The text as the bytes of a variant the component loads: it reads them as
// UTF-8, which they are (no byte-order mark, no encoding declaration).
void LoadSource(const std::string& text, VARIANT* source) {
  VariantInit(source);
  SAFEARRAY* bytes = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(text.size()));
  if (bytes == nullptr) OutOfMemory();
  void* data = nullptr;
  if (SUCCEEDED(SafeArrayAccessData(bytes, &data))) {
    memcpy(data, text.data(), text.size());
    SafeArrayUnaccessData(bytes);
  }
  source->vt = VT_ARRAY | VT_UI1;
  source->parray = bytes;
}

std::wstring TextOf(BSTR text) {
  std::wstring out;
  if (text != nullptr) out.assign(text, SysStringLen(text));
  while (!out.empty() && (out.back() == L'\r' || out.back() == L'\n' || out.back() == L' ')) {
    out.pop_back();
  }
  return out;
}

// The component's parse error: where it stopped and its reason.
XmlRefusal RefusalOfParseError(IXMLDOMDocument* document) {
  XmlRefusal refusal;
  refusal.kind = XmlRefusalKind::kNotWellFormed;
  IXMLDOMParseError* error = nullptr;
  document->get_parseError(&error);
  if (error == nullptr) return refusal;
  long line = 0;
  long column = 0;
  BSTR reason = nullptr;
  error->get_line(&line);
  error->get_linepos(&column);
  error->get_reason(&reason);
  refusal.line = static_cast<int32_t>(line);
  refusal.column = static_cast<int32_t>(column);
  refusal.message = TextOf(reason);
  SysFreeString(reason);
  ReleaseObject(error);
  return refusal;
}

bool HasDocumentType(IXMLDOMDocument* document) {
  IXMLDOMDocumentType* type = nullptr;
  document->get_doctype(&type);
  bool present = type != nullptr;
  ReleaseObject(type);
  return present;
}

// The path goes through the ANSI code page and back, as the loader takes it.
// A path that does not fit the ANSI buffer is refused rather than cut, since
// a cut path could name another file.
bool RoundTripPath(const wchar_t* path, wchar_t* widePath) {
  char ansiPath[kAnsiPathBytes];
  int bytes = WideCharToMultiByte(CP_ACP, 0, path, -1, ansiPath, kAnsiPathBytes, nullptr, nullptr);
  if (bytes <= 0) return false;
  return MultiByteToWideChar(CP_ACP, 0, ansiPath, -1, widePath, kWidePathCapacity) > 0;
}

}  // namespace

struct XmlDocument::Impl {
  IXMLDOMDocument* document = nullptr;
  IXMLDOMElement* root = nullptr;
  bool comStarted = false;
};

XmlCursor::XmlCursor(const XmlCursor& other)
    : node_(other.node_), element_(other.element_), walking_(other.walking_) {
  AddRefHandle(node_);
  AddRefHandle(element_);
}

XmlCursor& XmlCursor::operator=(const XmlCursor& other) {
  if (this == &other) return *this;
  AddRefHandle(other.node_);
  AddRefHandle(other.element_);
  ReleaseAll();
  node_ = other.node_;
  element_ = other.element_;
  walking_ = other.walking_;
  return *this;
}

XmlCursor::~XmlCursor() { ReleaseAll(); }

void XmlCursor::ReleaseAll() {
  ReleaseHandle(element_);
  ReleaseHandle(node_);
  walking_ = false;
}

// The node's element interface is taken when it is an element.
void XmlCursor::TakeNode(XmlNode* node) {
  ReleaseHandle(element_);
  ReleaseHandle(node_);
  node_ = node;
  if (node == nullptr) return;
  DOMNodeType type = NODE_INVALID;
  AsNode(node)->get_nodeType(&type);
  IXMLDOMElement* element = nullptr;
  if (type == NODE_ELEMENT) AsNode(node)->QueryInterface(kIidDomElement, reinterpret_cast<void**>(&element));
  element_ = Handle(element);
}

XmlCursor XmlCursor::FirstChild() const {
  XmlCursor child;
  if (element_ == nullptr) return child;
  IXMLDOMNode* first = nullptr;
  AsElement(element_)->get_firstChild(&first);
  child.walking_ = true;
  child.TakeNode(Handle(first));
  return child;
}

void XmlCursor::Next() {
  if (!walking_ || node_ == nullptr) return;
  IXMLDOMNode* next = nullptr;
  AsNode(node_)->get_nextSibling(&next);
  TakeNode(Handle(next));
}

std::wstring XmlCursor::TagName() const {
  std::wstring name;
  if (element_ == nullptr) return name;
  BSTR tag = nullptr;
  AsElement(element_)->get_tagName(&tag);
  if (tag != nullptr) name.assign(tag, SysStringLen(tag));
  SysFreeString(tag);
  return name;
}

bool XmlCursor::HasTag(const wchar_t* tag) const {
  if (element_ == nullptr) return false;
  BSTR name = nullptr;
  AsElement(element_)->get_tagName(&name);
  const bool same = name != nullptr && SysStringLen(name) == wcslen(tag) && wcscmp(name, tag) == 0;
  SysFreeString(name);
  return same;
}

namespace {

// An attribute name as a component string. A short name is laid out on the
// stack as SysAllocString lays a string out (XmlAttributeRead's prefixed
// form) instead of being allocated and freed each time: the component only
// reads a string it is given and never frees or keeps it. A longer name is
// allocated as usual.
class AttributeName {
 public:
  explicit AttributeName(const wchar_t* name) {
    if (LayOutPrefixed(name, &laid_)) {
      string_ = laid_.text;
    } else {
      allocated_ = SysAllocString(name);
      if (allocated_ == nullptr) OutOfMemory();
      string_ = allocated_;
    }
  }
  ~AttributeName() { SysFreeString(allocated_); }
  AttributeName(const AttributeName&) = delete;
  AttributeName& operator=(const AttributeName&) = delete;
  BSTR String() const { return string_; }

 private:
  XmlAttributeRead::Prefixed laid_;
  BSTR allocated_ = nullptr;
  BSTR string_ = nullptr;
};

// The attribute's value as the component returns it; the variant is
// cleared by the caller.
void GetAttribute(IXMLDOMElement* element, const wchar_t* name, VARIANT* value) {
  VariantInit(value);
  const AttributeName attributeName(name);
  element->getAttribute(attributeName.String(), value);
}

}  // namespace

std::wstring XmlCursor::Attribute(const wchar_t* name) const {
  std::wstring text;
  if (element_ == nullptr) return text;
  VARIANT value;
  GetAttribute(AsElement(element_), name, &value);
  if (value.vt == VT_BSTR && value.bstrVal != nullptr) {
    text.assign(value.bstrVal, SysStringLen(value.bstrVal));
  }
  VariantClear(&value);
  return text;
}

int32_t XmlCursor::AttributeInt(const wchar_t* name, int32_t defaultValue) const {
  if (element_ == nullptr) return defaultValue;
  VARIANT value;
  GetAttribute(AsElement(element_), name, &value);
  int32_t number = defaultValue;
  if (value.vt == VT_BSTR && value.bstrVal != nullptr && !ReadAutoBaseInt(value.bstrVal, &number)) {
    number = defaultValue;
  }
  VariantClear(&value);
  return number;
}

namespace {

using Prefixed = XmlAttributeRead::Prefixed;
static_assert(offsetof(Prefixed, text) == offsetof(Prefixed, bytes) + sizeof(uint32_t) &&
                  offsetof(Prefixed, text) % 8 == 0,
              "the length prefix stands just before the text, on an 8-byte boundary");

// The value as Attribute and AttributeInt read it alone: the text, and the
// number with the default kept when none starts the text.
void TakeValue(const VARIANT& value, const XmlAttributeRead& read) {
  const BSTR text = value.vt == VT_BSTR ? value.bstrVal : nullptr;
  if (read.text != nullptr) {
    if (text != nullptr) {
      read.text->assign(text, SysStringLen(text));
    } else {
      read.text->clear();
    }
  }
  if (read.number != nullptr && text != nullptr) ReadAutoBaseInt(text, read.number);
}

}  // namespace

// One getAttribute a name, handed the name laid out once for every element,
// its value giving both the text and the number a read asks.
void XmlCursor::ReadAttributes(const XmlAttributeRead* reads, size_t count) const {
  if (element_ == nullptr) return ReadEach(reads, count);
  for (size_t i = 0; i < count; ++i) {
    const XmlAttributeRead& read = reads[i];
    VARIANT value;
    if (read.prefixed.bytes == 0 && read.name[0] != 0) {
      GetAttribute(AsElement(element_), read.name, &value);
    } else {
      VariantInit(&value);
      AsElement(element_)->getAttribute(const_cast<BSTR>(read.prefixed.text), &value);
    }
    TakeValue(value, read);
    VariantClear(&value);
  }
}

std::vector<std::wstring> XmlCursor::AttributeNames() const {
  std::vector<std::wstring> names;
  if (element_ == nullptr) return names;
  IXMLDOMNamedNodeMap* attributes = nullptr;
  AsElement(element_)->get_attributes(&attributes);
  if (attributes == nullptr) return names;
  long count = 0;
  attributes->get_length(&count);
  for (long i = 0; i < count; ++i) {
    IXMLDOMNode* attribute = nullptr;
    attributes->get_item(i, &attribute);
    if (attribute == nullptr) continue;
    BSTR name = nullptr;
    attribute->get_nodeName(&name);
    if (name != nullptr) names.emplace_back(name, SysStringLen(name));
    SysFreeString(name);
    attribute->Release();
  }
  attributes->Release();
  return names;
}

int32_t XmlCursor::Line() const { return 0; }

XmlDocument::XmlDocument() : impl_(new Impl) {
  // COM is ended at destruction only when this construction started it.
  impl_->comStarted = SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED));
  CoCreateInstance(kClsidDomDocument, nullptr, CLSCTX_ALL, kIidDomDocument,
                   reinterpret_cast<void**>(&impl_->document));
  if (impl_->document == nullptr) return;
  impl_->document->put_async(VARIANT_FALSE);
  ConfigureSafeLoading(impl_->document);
}

XmlDocument::~XmlDocument() {
  rootCursor_.ReleaseAll();
  ReleaseObject(impl_->root);
  ReleaseObject(impl_->document);
  if (impl_->comStarted) CoUninitialize();
}

bool XmlDocument::Load(const wchar_t* path) {
  rootCursor_.ReleaseAll();
  ReleaseObject(impl_->root);
  refusal_ = XmlRefusal();
  IXMLDOMDocument* document = impl_->document;
  wchar_t widePath[kWidePathCapacity];
  if (document == nullptr) {
    Refuse(XmlRefusalKind::kParserUnavailable);
    return false;
  }
  if (!RoundTripPath(path, widePath)) {
    Refuse(XmlRefusalKind::kPathTooLong);
    return false;
  }
  std::string text;
  if (!ReadLayoutText(widePath, &text, &refusal_)) return false;
  VARIANT source;
  LoadSource(text, &source);
  text = std::string();  // the component holds its own copy now
  VARIANT_BOOL success = VARIANT_FALSE;
  document->load(source, &success);
  VariantClear(&source);

  if (HasDocumentType(document)) {
    Refuse(XmlRefusalKind::kDocumentType);
    return false;
  }
  if (success == VARIANT_TRUE) document->get_documentElement(&impl_->root);
  if (impl_->root == nullptr) {
    refusal_ = RefusalOfParseError(document);
    return false;
  }
  impl_->root->AddRef();  // the cursor's own reference, taken as a node
  rootCursor_.TakeNode(Handle(impl_->root));
  return true;
}
