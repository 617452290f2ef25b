// The XML layer on Windows: the MSXML DOM document through COM.
//
// Status codes are not examined: a failed call shows up as a missing object,
// and every missing object is treated as absence. On top of the plain DOM
// calls the document is told never to read anything but the named file:
// no external resolution, no validation, DTDs prohibited, and the depth limit
// of the host build. The size limit is checked on the file before the load,
// in bytes as on the host. A component that ignores the DTD prohibition (Wine's
// msxml3 does) is caught after the load: a document that came with a document
// type leaves no root.
#include "layoutcache/xml_document.h"

#include <windows.h>
#include <objbase.h>
#include <oleauto.h>
#include <msxml2.h>

#include <new>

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

// Out of memory in the layer: nothing catches it, the run ends.
struct XmlOutOfMemory : std::bad_alloc {
  HRESULT status = E_OUTOFMEMORY;
};

template <typename T>
void ReleaseObject(T*& object) {
  if (object != nullptr) object->Release();
  object = nullptr;
}

int32_t CountChildNodes(IXMLDOMNode* element) {
  if (element == nullptr) return 0;
  IXMLDOMNodeList* children = nullptr;
  long length = 0;
  element->get_childNodes(&children);
  if (children != nullptr) children->get_length(&length);
  ReleaseObject(children);
  return static_cast<int32_t>(length);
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
  SetNumberProperty(document2, L"MaxElementDepth", kMaxLayoutDepth);
  ReleaseObject(document2);
}

bool FileWithinSizeLimit(const wchar_t* path) {
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return true;  // the load itself reports the failure
  LARGE_INTEGER size;
  size.QuadPart = 0;
  BOOL known = GetFileSizeEx(file, &size);
  CloseHandle(file);
  return known && size.QuadPart <= static_cast<LONGLONG>(kMaxLayoutBytes);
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

XmlCursor::XmlCursor(const XmlCursor& other)
    : element_(other.element_),
      siblings_(other.siblings_),
      position_(other.position_),
      childCount_(other.childCount_) {
  if (element_ != nullptr) element_->AddRef();
  if (siblings_ != nullptr) siblings_->AddRef();
}

XmlCursor& XmlCursor::operator=(const XmlCursor& other) {
  if (this == &other) return *this;
  if (other.element_ != nullptr) other.element_->AddRef();
  if (other.siblings_ != nullptr) other.siblings_->AddRef();
  ReleaseAll();
  element_ = other.element_;
  siblings_ = other.siblings_;
  position_ = other.position_;
  childCount_ = other.childCount_;
  return *this;
}

XmlCursor::~XmlCursor() { ReleaseAll(); }

void XmlCursor::ReleaseAll() {
  ReleaseObject(element_);
  ReleaseObject(siblings_);
  position_ = -1;
  childCount_ = 0;
}

void XmlCursor::TakeNodeAtPosition() {
  ReleaseObject(element_);
  childCount_ = 0;
  if (siblings_ == nullptr) return;
  IXMLDOMNode* node = nullptr;
  siblings_->get_item(position_, &node);
  if (node == nullptr) return;
  DOMNodeType type = NODE_INVALID;
  node->get_nodeType(&type);
  if (type == NODE_ELEMENT) node->QueryInterface(kIidDomElement, reinterpret_cast<void**>(&element_));
  ReleaseObject(node);
  childCount_ = CountChildNodes(element_);
}

XmlCursor XmlCursor::FirstChild() const {
  XmlCursor child;
  if (element_ == nullptr) return child;
  element_->get_childNodes(&child.siblings_);
  child.position_ = 0;
  child.TakeNodeAtPosition();
  return child;
}

std::wstring XmlCursor::TagName() const {
  std::wstring name;
  if (element_ == nullptr) return name;
  BSTR tag = nullptr;
  element_->get_tagName(&tag);
  if (tag != nullptr) name.assign(tag, SysStringLen(tag));
  SysFreeString(tag);
  return name;
}

std::wstring XmlCursor::Attribute(const wchar_t* name) const {
  std::wstring text;
  if (element_ == nullptr) return text;
  BSTR attributeName = SysAllocString(name);
  if (attributeName == nullptr) throw XmlOutOfMemory();
  VARIANT value;
  VariantInit(&value);
  element_->getAttribute(attributeName, &value);
  if (value.vt == VT_BSTR && value.bstrVal != nullptr) {
    text.assign(value.bstrVal, SysStringLen(value.bstrVal));
  }
  VariantClear(&value);
  SysFreeString(attributeName);
  return text;
}

XmlDocument::XmlDocument() {
  // COM is ended at destruction only when this construction started it.
  comStarted_ = SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED));
  CoCreateInstance(kClsidDomDocument, nullptr, CLSCTX_ALL, kIidDomDocument,
                   reinterpret_cast<void**>(&document_));
  if (document_ == nullptr) return;
  document_->put_async(VARIANT_FALSE);
  ConfigureSafeLoading(document_);
}

XmlDocument::~XmlDocument() {
  rootCursor_.ReleaseAll();
  ReleaseObject(root_);
  ReleaseObject(document_);
  if (comStarted_) CoUninitialize();
}

bool XmlDocument::Load(const wchar_t* path) {
  rootCursor_.ReleaseAll();
  ReleaseObject(root_);
  wchar_t widePath[kWidePathCapacity];
  if (document_ == nullptr || !RoundTripPath(path, widePath)) return false;
  if (!FileWithinSizeLimit(widePath)) return false;

  VARIANT source;
  VariantInit(&source);
  source.vt = VT_BSTR;
  source.bstrVal = SysAllocString(widePath);
  VARIANT_BOOL success = VARIANT_FALSE;
  document_->load(source, &success);
  VariantClear(&source);

  if (HasDocumentType(document_)) return false;
  document_->get_documentElement(&root_);
  if (root_ == nullptr) return false;
  root_->AddRef();
  rootCursor_.element_ = root_;
  rootCursor_.childCount_ = CountChildNodes(root_);
  return success == VARIANT_TRUE;
}
