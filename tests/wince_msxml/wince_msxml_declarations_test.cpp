// The phone's MSXML declarations (platform/wince/wince_msxml.h), written from
// the documentation, against a real MSXML: Wine's msxml3, through the 32-bit
// Windows build. A function declared in the wrong slot of its interface
// calls another function, which these checks see as a wrong result (or a
// crash). Every call the XML layer makes is made here the same way, with
// the phone's VARIANT passed by value. No Windows header is included.
#include "platform/wince/wince_msxml.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// The identifiers the XML layer uses (layoutcache/xml_document_msxml.cpp).
const CLSID kClsidDomDocument = {0x2933BF90, 0x7B36, 0x11D2, {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}};
const IID kIidDomDocument = {0x2933BF81, 0x7B36, 0x11D2, {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}};
const IID kIidDomDocument2 = {0x2933BF95, 0x7B36, 0x11D2, {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}};
const IID kIidDomElement = {0x2933BF86, 0x7B36, 0x11D2, {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}};

std::wstring Take(BSTR text) {
  std::wstring out = text != nullptr ? std::wstring(text, SysStringLen(text)) : L"(none)";
  SysFreeString(text);
  return out;
}

class CeMsxml : public ::testing::Test {
 protected:
  void SetUp() override {
    comStarted_ = SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED));
    ASSERT_EQ(CoCreateInstance(kClsidDomDocument, nullptr, CLSCTX_ALL, kIidDomDocument,
                               reinterpret_cast<void**>(&document_)),
              S_OK);
    ASSERT_EQ(document_->put_async(VARIANT_FALSE), S_OK);
  }
  void TearDown() override {
    if (document_ != nullptr) document_->Release();
    if (comStarted_) CoUninitialize();
  }

  // Loads text as the layer does: its bytes in a variant, passed by value.
  VARIANT_BOOL Load(const char* text) {
    VARIANT source;
    VariantInit(&source);
    SAFEARRAY* bytes = SafeArrayCreateVector(VT_UI1, 0, ULONG(strlen(text)));
    void* data = nullptr;
    EXPECT_EQ(SafeArrayAccessData(bytes, &data), S_OK);
    memcpy(data, text, strlen(text));
    SafeArrayUnaccessData(bytes);
    source.vt = VT_ARRAY | VT_UI1;
    source.parray = bytes;
    VARIANT_BOOL success = VARIANT_FALSE;
    const HRESULT result = document_->load(source, &success);
    EXPECT_EQ(result == S_OK, success == VARIANT_TRUE);
    VariantClear(&source);
    return success;
  }

  IXMLDOMDocument* document_ = nullptr;
  bool comStarted_ = false;
};

TEST_F(CeMsxml, DocumentSettingsReadBackThroughTheirOwnSlots) {
  VARIANT_BOOL value = VARIANT_TRUE;
  ASSERT_EQ(document_->get_async(&value), S_OK);
  EXPECT_EQ(value, VARIANT_FALSE);
  ASSERT_EQ(document_->put_resolveExternals(VARIANT_FALSE), S_OK);
  ASSERT_EQ(document_->put_validateOnParse(VARIANT_FALSE), S_OK);
  ASSERT_EQ(document_->get_resolveExternals(&value), S_OK);
  EXPECT_EQ(value, VARIANT_FALSE);
  ASSERT_EQ(document_->get_validateOnParse(&value), S_OK);
  EXPECT_EQ(value, VARIANT_FALSE);

  // setProperty takes its value by value; getProperty gives it back.
  IXMLDOMDocument2* document2 = nullptr;
  ASSERT_EQ(document_->QueryInterface(kIidDomDocument2, reinterpret_cast<void**>(&document2)), S_OK);
  BSTR name = SysAllocString(L"SelectionLanguage");
  VARIANT set;
  VariantInit(&set);
  set.vt = VT_BSTR;
  set.bstrVal = SysAllocString(L"XPath");
  EXPECT_EQ(document2->setProperty(name, set), S_OK);
  VARIANT got;
  VariantInit(&got);
  ASSERT_EQ(document2->getProperty(name, &got), S_OK);
  ASSERT_EQ(got.vt, VT_BSTR);
  EXPECT_EQ(std::wstring(got.bstrVal), L"XPath");
  VariantClear(&got);
  VariantClear(&set);
  SysFreeString(name);
  document2->Release();
}

TEST_F(CeMsxml, ElementsAttributesAndSiblingsAsTheLayerWalksThem) {
  ASSERT_EQ(Load("<Layout a=\"1\" b=\"x\"><Image id=\"i1\"/><!--c--><Page/></Layout>"), VARIANT_TRUE);
  IXMLDOMDocumentType* type = reinterpret_cast<IXMLDOMDocumentType*>(1);
  document_->get_doctype(&type);
  EXPECT_EQ(type, nullptr);

  IXMLDOMElement* root = nullptr;
  ASSERT_EQ(document_->get_documentElement(&root), S_OK);
  ASSERT_NE(root, nullptr);
  BSTR tag = nullptr;
  root->get_tagName(&tag);
  EXPECT_EQ(Take(tag), L"Layout");
  BSTR attributeName = SysAllocString(L"a");
  VARIANT value;
  VariantInit(&value);
  ASSERT_EQ(root->getAttribute(attributeName, &value), S_OK);
  ASSERT_EQ(value.vt, VT_BSTR);
  EXPECT_EQ(std::wstring(value.bstrVal), L"1");
  VariantClear(&value);
  SysFreeString(attributeName);

  IXMLDOMNamedNodeMap* attributes = nullptr;
  ASSERT_EQ(root->get_attributes(&attributes), S_OK);
  LONG count = 0;
  attributes->get_length(&count);
  EXPECT_EQ(count, 2);
  IXMLDOMNode* second = nullptr;
  ASSERT_EQ(attributes->get_item(1, &second), S_OK);
  BSTR secondName = nullptr;
  second->get_nodeName(&secondName);
  EXPECT_EQ(Take(secondName), L"b");
  second->Release();
  attributes->Release();

  // The children in order: an element, a comment, an element, then none.
  IXMLDOMNode* node = nullptr;
  ASSERT_EQ(root->get_firstChild(&node), S_OK);
  const DOMNodeType expected[] = {NODE_ELEMENT, NODE_COMMENT, NODE_ELEMENT};
  const wchar_t* names[] = {L"Image", L"#comment", L"Page"};
  for (int i = 0; i < 3; ++i) {
    ASSERT_NE(node, nullptr) << i;
    DOMNodeType kind = NODE_INVALID;
    node->get_nodeType(&kind);
    EXPECT_EQ(kind, expected[i]) << i;
    BSTR nodeName = nullptr;
    node->get_nodeName(&nodeName);
    EXPECT_EQ(Take(nodeName), names[i]);
    IXMLDOMElement* element = nullptr;
    node->QueryInterface(kIidDomElement, reinterpret_cast<void**>(&element));
    EXPECT_EQ(element != nullptr, kind == NODE_ELEMENT) << i;
    if (element != nullptr) {
      BSTR elementTag = nullptr;
      element->get_tagName(&elementTag);
      EXPECT_EQ(Take(elementTag), names[i]);
      element->Release();
    }
    IXMLDOMNode* next = nullptr;
    node->get_nextSibling(&next);
    node->Release();
    node = next;
  }
  EXPECT_EQ(node, nullptr);
  root->Release();
}

TEST_F(CeMsxml, ParseErrorsAndDocumentTypes) {
  ASSERT_EQ(Load("<Layout>\n  <Image></Layout>"), VARIANT_FALSE);
  IXMLDOMElement* root = reinterpret_cast<IXMLDOMElement*>(1);
  document_->get_documentElement(&root);
  EXPECT_EQ(root, nullptr);
  IXMLDOMParseError* error = nullptr;
  ASSERT_EQ(document_->get_parseError(&error), S_OK);
  LONG code = 0, line = 0, column = 0;
  error->get_errorCode(&code);
  error->get_line(&line);
  error->get_linepos(&column);
  BSTR reason = nullptr;
  error->get_reason(&reason);
  EXPECT_NE(code, 0);
  EXPECT_FALSE(Take(reason).empty());
  // Wine's component leaves the position at 0 for a document loaded from
  // bytes; a slot off by one would give a text's address instead.
  EXPECT_TRUE(line >= 0 && line <= 2) << line;
  EXPECT_TRUE(column >= 0 && column <= 40) << column;
  error->Release();

  ASSERT_EQ(Load("<!DOCTYPE Layout><Layout/>"), VARIANT_TRUE);
  IXMLDOMDocumentType* type = nullptr;
  ASSERT_EQ(document_->get_doctype(&type), S_OK);
  ASSERT_NE(type, nullptr);
  BSTR typeName = nullptr;
  type->get_name(&typeName);
  EXPECT_EQ(Take(typeName), L"Layout");
  type->Release();
}

}  // namespace
