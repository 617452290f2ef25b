// The MSXML DOM interfaces that the XML layer calls on the phone, written
// from the XML DOM reference. Every interface lists all its functions in the
// order of its definition, since a call goes through its slot in the table;
// functions the layer never calls keep their place with loosely typed
// parameters. The layer's own identifiers (class and interfaces) are in
// layoutcache/xml_document_msxml.cpp.
#ifndef ORVA_PLATFORM_WINCE_WINCE_MSXML_H
#define ORVA_PLATFORM_WINCE_WINCE_MSXML_H

#include "platform/wince/wince_com.h"

enum DOMNodeType {
  NODE_INVALID = 0,
  NODE_ELEMENT = 1,
  NODE_ATTRIBUTE = 2,
  NODE_TEXT = 3,
  NODE_CDATA_SECTION = 4,
  NODE_ENTITY_REFERENCE = 5,
  NODE_ENTITY = 6,
  NODE_PROCESSING_INSTRUCTION = 7,
  NODE_COMMENT = 8,
  NODE_DOCUMENT = 9,
  NODE_DOCUMENT_TYPE = 10,
  NODE_DOCUMENT_FRAGMENT = 11,
  NODE_NOTATION = 12,
};

struct IXMLDOMNode;
struct IXMLDOMNodeList;
struct IXMLDOMNamedNodeMap;
struct IXMLDOMDocument;
struct IXMLDOMDocumentType;
struct IXMLDOMElement;
struct IXMLDOMParseError;

struct IXMLDOMNode : IDispatch {
  virtual HRESULT get_nodeName(BSTR* name) = 0;
  virtual HRESULT get_nodeValue(VARIANT* value) = 0;
  virtual HRESULT put_nodeValue(VARIANT value) = 0;
  virtual HRESULT get_nodeType(DOMNodeType* type) = 0;
  virtual HRESULT get_parentNode(IXMLDOMNode** parent) = 0;
  virtual HRESULT get_childNodes(IXMLDOMNodeList** children) = 0;
  virtual HRESULT get_firstChild(IXMLDOMNode** child) = 0;
  virtual HRESULT get_lastChild(IXMLDOMNode** child) = 0;
  virtual HRESULT get_previousSibling(IXMLDOMNode** sibling) = 0;
  virtual HRESULT get_nextSibling(IXMLDOMNode** sibling) = 0;
  virtual HRESULT get_attributes(IXMLDOMNamedNodeMap** attributes) = 0;
  virtual HRESULT insertBefore(IXMLDOMNode* child, VARIANT before, IXMLDOMNode** inserted) = 0;
  virtual HRESULT replaceChild(IXMLDOMNode* child, IXMLDOMNode* old, IXMLDOMNode** replaced) = 0;
  virtual HRESULT removeChild(IXMLDOMNode* child, IXMLDOMNode** removed) = 0;
  virtual HRESULT appendChild(IXMLDOMNode* child, IXMLDOMNode** appended) = 0;
  virtual HRESULT hasChildNodes(VARIANT_BOOL* has) = 0;
  virtual HRESULT get_ownerDocument(IXMLDOMDocument** document) = 0;
  virtual HRESULT cloneNode(VARIANT_BOOL deep, IXMLDOMNode** clone) = 0;
  virtual HRESULT get_nodeTypeString(BSTR* text) = 0;
  virtual HRESULT get_text(BSTR* text) = 0;
  virtual HRESULT put_text(BSTR text) = 0;
  virtual HRESULT get_specified(VARIANT_BOOL* specified) = 0;
  virtual HRESULT get_definition(IXMLDOMNode** definition) = 0;
  virtual HRESULT get_nodeTypedValue(VARIANT* value) = 0;
  virtual HRESULT put_nodeTypedValue(VARIANT value) = 0;
  virtual HRESULT get_dataType(VARIANT* type) = 0;
  virtual HRESULT put_dataType(BSTR type) = 0;
  virtual HRESULT get_xml(BSTR* text) = 0;
  virtual HRESULT transformNode(IXMLDOMNode* stylesheet, BSTR* result) = 0;
  virtual HRESULT selectNodes(BSTR query, IXMLDOMNodeList** nodes) = 0;
  virtual HRESULT selectSingleNode(BSTR query, IXMLDOMNode** node) = 0;
  virtual HRESULT get_parsed(VARIANT_BOOL* parsed) = 0;
  virtual HRESULT get_namespaceURI(BSTR* uri) = 0;
  virtual HRESULT get_prefix(BSTR* prefix) = 0;
  virtual HRESULT get_baseName(BSTR* name) = 0;
  virtual HRESULT transformNodeToObject(IXMLDOMNode* stylesheet, VARIANT output) = 0;
};

struct IXMLDOMNamedNodeMap : IDispatch {
  virtual HRESULT getNamedItem(BSTR name, IXMLDOMNode** item) = 0;
  virtual HRESULT setNamedItem(IXMLDOMNode* item, IXMLDOMNode** replaced) = 0;
  virtual HRESULT removeNamedItem(BSTR name, IXMLDOMNode** removed) = 0;
  virtual HRESULT get_item(LONG index, IXMLDOMNode** item) = 0;
  virtual HRESULT get_length(LONG* length) = 0;
  virtual HRESULT getQualifiedItem(BSTR name, BSTR uri, IXMLDOMNode** item) = 0;
  virtual HRESULT removeQualifiedItem(BSTR name, BSTR uri, IXMLDOMNode** removed) = 0;
  virtual HRESULT nextNode(IXMLDOMNode** item) = 0;
  virtual HRESULT reset() = 0;
  virtual HRESULT get__newEnum(IUnknown** enumerator) = 0;
};

struct IXMLDOMElement : IXMLDOMNode {
  virtual HRESULT get_tagName(BSTR* name) = 0;
  virtual HRESULT getAttribute(BSTR name, VARIANT* value) = 0;
  virtual HRESULT setAttribute(BSTR name, VARIANT value) = 0;
  virtual HRESULT removeAttribute(BSTR name) = 0;
  virtual HRESULT getAttributeNode(BSTR name, void** attribute) = 0;
  virtual HRESULT setAttributeNode(void* attribute, void** replaced) = 0;
  virtual HRESULT removeAttributeNode(void* attribute, void** removed) = 0;
  virtual HRESULT getElementsByTagName(BSTR name, IXMLDOMNodeList** elements) = 0;
  virtual HRESULT normalize() = 0;
};

struct IXMLDOMDocumentType : IXMLDOMNode {
  virtual HRESULT get_name(BSTR* name) = 0;
  virtual HRESULT get_entities(IXMLDOMNamedNodeMap** entities) = 0;
  virtual HRESULT get_notations(IXMLDOMNamedNodeMap** notations) = 0;
};

struct IXMLDOMParseError : IDispatch {
  virtual HRESULT get_errorCode(LONG* code) = 0;
  virtual HRESULT get_url(BSTR* url) = 0;
  virtual HRESULT get_reason(BSTR* reason) = 0;
  virtual HRESULT get_srcText(BSTR* text) = 0;
  virtual HRESULT get_line(LONG* line) = 0;
  virtual HRESULT get_linepos(LONG* column) = 0;
  virtual HRESULT get_filepos(LONG* position) = 0;
};

struct IXMLDOMDocument : IXMLDOMNode {
  virtual HRESULT get_doctype(IXMLDOMDocumentType** type) = 0;
  virtual HRESULT get_implementation(void** implementation) = 0;
  virtual HRESULT get_documentElement(IXMLDOMElement** root) = 0;
  virtual HRESULT putref_documentElement(IXMLDOMElement* root) = 0;
  virtual HRESULT createElement(BSTR name, IXMLDOMElement** element) = 0;
  virtual HRESULT createDocumentFragment(void** fragment) = 0;
  virtual HRESULT createTextNode(BSTR text, void** node) = 0;
  virtual HRESULT createComment(BSTR text, void** comment) = 0;
  virtual HRESULT createCDATASection(BSTR text, void** section) = 0;
  virtual HRESULT createProcessingInstruction(BSTR target, BSTR data, void** instruction) = 0;
  virtual HRESULT createAttribute(BSTR name, void** attribute) = 0;
  virtual HRESULT createEntityReference(BSTR name, void** reference) = 0;
  virtual HRESULT getElementsByTagName(BSTR name, IXMLDOMNodeList** elements) = 0;
  virtual HRESULT createNode(VARIANT type, BSTR name, BSTR uri, IXMLDOMNode** node) = 0;
  virtual HRESULT nodeFromID(BSTR id, IXMLDOMNode** node) = 0;
  virtual HRESULT load(VARIANT source, VARIANT_BOOL* success) = 0;
  virtual HRESULT get_readyState(LONG* state) = 0;
  virtual HRESULT get_parseError(IXMLDOMParseError** error) = 0;
  virtual HRESULT get_url(BSTR* url) = 0;
  virtual HRESULT get_async(VARIANT_BOOL* async) = 0;
  virtual HRESULT put_async(VARIANT_BOOL async) = 0;
  virtual HRESULT abort() = 0;
  virtual HRESULT loadXML(BSTR text, VARIANT_BOOL* success) = 0;
  virtual HRESULT save(VARIANT destination) = 0;
  virtual HRESULT get_validateOnParse(VARIANT_BOOL* validate) = 0;
  virtual HRESULT put_validateOnParse(VARIANT_BOOL validate) = 0;
  virtual HRESULT get_resolveExternals(VARIANT_BOOL* resolve) = 0;
  virtual HRESULT put_resolveExternals(VARIANT_BOOL resolve) = 0;
  virtual HRESULT get_preserveWhiteSpace(VARIANT_BOOL* preserve) = 0;
  virtual HRESULT put_preserveWhiteSpace(VARIANT_BOOL preserve) = 0;
  virtual HRESULT put_onreadystatechange(VARIANT handler) = 0;
  virtual HRESULT put_ondataavailable(VARIANT handler) = 0;
  virtual HRESULT put_ontransformnode(VARIANT handler) = 0;
};

struct IXMLDOMDocument2 : IXMLDOMDocument {
  virtual HRESULT get_namespaces(void** namespaces) = 0;
  virtual HRESULT get_schemas(VARIANT* schemas) = 0;
  virtual HRESULT putref_schemas(VARIANT schemas) = 0;
  virtual HRESULT validate(IXMLDOMParseError** error) = 0;
  virtual HRESULT setProperty(BSTR name, VARIANT value) = 0;
  virtual HRESULT getProperty(BSTR name, VARIANT* value) = 0;
};

#endif
