// The MSXML DOM interfaces that the XML layer calls on the phone, written
// from the XML DOM reference. Every interface lists all its functions in the
// order of its definition, since a call goes through its slot in the table;
// functions the layer never calls keep their place with loosely typed
// parameters. The layer's own identifiers (class and interfaces) are in
// layoutcache/xml_document_msxml.cpp.
#ifndef ORVA_PLATFORM_WINCE_WINCE_MSXML_H
#define ORVA_PLATFORM_WINCE_WINCE_MSXML_H

#include "platform/wince/wince_com.h"

// The numbers are the DOM standard's node types, with 0 added for no valid type. get_nodeType
// writes a whole DOMNodeType through its pointer, so the enum must stay int-sized: were it shrunk
// to one byte, a 4-byte write would overrun the caller's variable.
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

// Declared ahead because the interfaces take pointers to one another. IXMLDOMNodeList gets no
// definition in this header, so its pointers can be passed along here, but no function, not even
// Release, can be called through them.
struct IXMLDOMNode;
struct IXMLDOMNodeList;
struct IXMLDOMNamedNodeMap;
struct IXMLDOMDocument;
struct IXMLDOMDocumentType;
struct IXMLDOMElement;
struct IXMLDOMParseError;

// IUnknown fills slots 0 to 2 and IDispatch 3 to 6, so get_nodeName is slot 7, at byte 28 of the
// table with 4-byte pointers. The 36 functions here end at slot 42, and an interface derived from
// this one starts at 43; adding, dropping or moving a line shifts the calls after it. By COM's
// rules the caller releases an interface pointer it is handed and frees a returned BSTR with
// SysFreeString.
struct IXMLDOMNode : IDispatch {
  virtual HRESULT WINAPI get_nodeName(BSTR* name) = 0;
  virtual HRESULT WINAPI get_nodeValue(VARIANT* value) = 0;
  // The variant travels by value as four words: with the object pointer in r0, they take r1 to r3
  // and one word of stack.
  virtual HRESULT WINAPI put_nodeValue(VARIANT value) = 0;
  virtual HRESULT WINAPI get_nodeType(DOMNodeType* type) = 0;
  virtual HRESULT WINAPI get_parentNode(IXMLDOMNode** parent) = 0;
  virtual HRESULT WINAPI get_childNodes(IXMLDOMNodeList** children) = 0;
  // Without a child this gives null and S_FALSE, which counts as success, so a walk has to test
  // the pointer and not only the HRESULT. get_nextSibling ends a walk the same way.
  virtual HRESULT WINAPI get_firstChild(IXMLDOMNode** child) = 0;
  virtual HRESULT WINAPI get_lastChild(IXMLDOMNode** child) = 0;
  virtual HRESULT WINAPI get_previousSibling(IXMLDOMNode** sibling) = 0;
  virtual HRESULT WINAPI get_nextSibling(IXMLDOMNode** sibling) = 0;
  virtual HRESULT WINAPI get_attributes(IXMLDOMNamedNodeMap** attributes) = 0;
  virtual HRESULT WINAPI insertBefore(IXMLDOMNode* child, VARIANT before, IXMLDOMNode** inserted) = 0;
  virtual HRESULT WINAPI replaceChild(IXMLDOMNode* child, IXMLDOMNode* old, IXMLDOMNode** replaced) = 0;
  virtual HRESULT WINAPI removeChild(IXMLDOMNode* child, IXMLDOMNode** removed) = 0;
  virtual HRESULT WINAPI appendChild(IXMLDOMNode* child, IXMLDOMNode** appended) = 0;
  // True arrives as -1, not 1, so compare with VARIANT_FALSE.
  virtual HRESULT WINAPI hasChildNodes(VARIANT_BOOL* has) = 0;
  virtual HRESULT WINAPI get_ownerDocument(IXMLDOMDocument** document) = 0;
  virtual HRESULT WINAPI cloneNode(VARIANT_BOOL deep, IXMLDOMNode** clone) = 0;
  virtual HRESULT WINAPI get_nodeTypeString(BSTR* text) = 0;
  virtual HRESULT WINAPI get_text(BSTR* text) = 0;
  virtual HRESULT WINAPI put_text(BSTR text) = 0;
  virtual HRESULT WINAPI get_specified(VARIANT_BOOL* specified) = 0;
  virtual HRESULT WINAPI get_definition(IXMLDOMNode** definition) = 0;
  virtual HRESULT WINAPI get_nodeTypedValue(VARIANT* value) = 0;
  virtual HRESULT WINAPI put_nodeTypedValue(VARIANT value) = 0;
  virtual HRESULT WINAPI get_dataType(VARIANT* type) = 0;
  virtual HRESULT WINAPI put_dataType(BSTR type) = 0;
  virtual HRESULT WINAPI get_xml(BSTR* text) = 0;
  virtual HRESULT WINAPI transformNode(IXMLDOMNode* stylesheet, BSTR* result) = 0;
  virtual HRESULT WINAPI selectNodes(BSTR query, IXMLDOMNodeList** nodes) = 0;
  virtual HRESULT WINAPI selectSingleNode(BSTR query, IXMLDOMNode** node) = 0;
  virtual HRESULT WINAPI get_parsed(VARIANT_BOOL* parsed) = 0;
  virtual HRESULT WINAPI get_namespaceURI(BSTR* uri) = 0;
  virtual HRESULT WINAPI get_prefix(BSTR* prefix) = 0;
  virtual HRESULT WINAPI get_baseName(BSTR* name) = 0;
  virtual HRESULT WINAPI transformNodeToObject(IXMLDOMNode* stylesheet, VARIANT output) = 0;
};

// Derives from IDispatch, not from IXMLDOMNode, so its own functions start at slot 7: get_item is
// slot 10 and get_length slot 11.
struct IXMLDOMNamedNodeMap : IDispatch {
  virtual HRESULT WINAPI getNamedItem(BSTR name, IXMLDOMNode** item) = 0;
  virtual HRESULT WINAPI setNamedItem(IXMLDOMNode* item, IXMLDOMNode** replaced) = 0;
  virtual HRESULT WINAPI removeNamedItem(BSTR name, IXMLDOMNode** removed) = 0;
  // Indexes run from 0 to the length less one.
  virtual HRESULT WINAPI get_item(LONG index, IXMLDOMNode** item) = 0;
  virtual HRESULT WINAPI get_length(LONG* length) = 0;
  virtual HRESULT WINAPI getQualifiedItem(BSTR name, BSTR uri, IXMLDOMNode** item) = 0;
  virtual HRESULT WINAPI removeQualifiedItem(BSTR name, BSTR uri, IXMLDOMNode** removed) = 0;
  virtual HRESULT WINAPI nextNode(IXMLDOMNode** item) = 0;
  virtual HRESULT WINAPI reset() = 0;
  virtual HRESULT WINAPI get__newEnum(IUnknown** enumerator) = 0;
};

struct IXMLDOMElement : IXMLDOMNode {
  virtual HRESULT WINAPI get_tagName(BSTR* name) = 0;
  // A missing attribute comes back as VT_NULL, so vt must be checked before bstrVal is read.
  virtual HRESULT WINAPI getAttribute(BSTR name, VARIANT* value) = 0;
  virtual HRESULT WINAPI setAttribute(BSTR name, VARIANT value) = 0;
  virtual HRESULT WINAPI removeAttribute(BSTR name) = 0;
  // The attribute's interface is not declared here. A void** has the same width as the real
  // parameter, so the slot and the call stay right.
  virtual HRESULT WINAPI getAttributeNode(BSTR name, void** attribute) = 0;
  virtual HRESULT WINAPI setAttributeNode(void* attribute, void** replaced) = 0;
  virtual HRESULT WINAPI removeAttributeNode(void* attribute, void** removed) = 0;
  virtual HRESULT WINAPI getElementsByTagName(BSTR name, IXMLDOMNodeList** elements) = 0;
  virtual HRESULT WINAPI normalize() = 0;
};

struct IXMLDOMDocumentType : IXMLDOMNode {
  virtual HRESULT WINAPI get_name(BSTR* name) = 0;
  virtual HRESULT WINAPI get_entities(IXMLDOMNamedNodeMap** entities) = 0;
  virtual HRESULT WINAPI get_notations(IXMLDOMNamedNodeMap** notations) = 0;
};

// Describes the last parse of the document that handed it out through get_parseError; an error
// code of 0 means that the parse succeeded.
struct IXMLDOMParseError : IDispatch {
  virtual HRESULT WINAPI get_errorCode(LONG* code) = 0;
  virtual HRESULT WINAPI get_url(BSTR* url) = 0;
  virtual HRESULT WINAPI get_reason(BSTR* reason) = 0;
  virtual HRESULT WINAPI get_srcText(BSTR* text) = 0;
  virtual HRESULT WINAPI get_line(LONG* line) = 0;
  virtual HRESULT WINAPI get_linepos(LONG* column) = 0;
  virtual HRESULT WINAPI get_filepos(LONG* position) = 0;
};

// Its 33 functions take slots 43 to 75, after those of IXMLDOMNode: load is slot 58 and loadXML
// slot 65.
struct IXMLDOMDocument : IXMLDOMNode {
  virtual HRESULT WINAPI get_doctype(IXMLDOMDocumentType** type) = 0;
  virtual HRESULT WINAPI get_implementation(void** implementation) = 0;
  virtual HRESULT WINAPI get_documentElement(IXMLDOMElement** root) = 0;
  virtual HRESULT WINAPI putref_documentElement(IXMLDOMElement* root) = 0;
  virtual HRESULT WINAPI createElement(BSTR name, IXMLDOMElement** element) = 0;
  virtual HRESULT WINAPI createDocumentFragment(void** fragment) = 0;
  virtual HRESULT WINAPI createTextNode(BSTR text, void** node) = 0;
  virtual HRESULT WINAPI createComment(BSTR text, void** comment) = 0;
  virtual HRESULT WINAPI createCDATASection(BSTR text, void** section) = 0;
  virtual HRESULT WINAPI createProcessingInstruction(BSTR target, BSTR data, void** instruction) = 0;
  virtual HRESULT WINAPI createAttribute(BSTR name, void** attribute) = 0;
  virtual HRESULT WINAPI createEntityReference(BSTR name, void** reference) = 0;
  virtual HRESULT WINAPI getElementsByTagName(BSTR name, IXMLDOMNodeList** elements) = 0;
  virtual HRESULT WINAPI createNode(VARIANT type, BSTR name, BSTR uri, IXMLDOMNode** node) = 0;
  virtual HRESULT WINAPI nodeFromID(BSTR id, IXMLDOMNode** node) = 0;
  // Malformed XML is reported through success and S_FALSE, not a failing HRESULT, so both results
  // need a look. A document already in memory is passed as a byte array, with vt VT_ARRAY | VT_UI1
  // (0x2000 + 17 = 0x2011) and the array in parray.
  virtual HRESULT WINAPI load(VARIANT source, VARIANT_BOOL* success) = 0;
  virtual HRESULT WINAPI get_readyState(LONG* state) = 0;
  virtual HRESULT WINAPI get_parseError(IXMLDOMParseError** error) = 0;
  virtual HRESULT WINAPI get_url(BSTR* url) = 0;
  virtual HRESULT WINAPI get_async(VARIANT_BOOL* async) = 0;
  // Loading is asynchronous by default. Pass VARIANT_FALSE before load, or load may return before
  // the tree is complete.
  virtual HRESULT WINAPI put_async(VARIANT_BOOL async) = 0;
  virtual HRESULT WINAPI abort() = 0;
  virtual HRESULT WINAPI loadXML(BSTR text, VARIANT_BOOL* success) = 0;
  virtual HRESULT WINAPI save(VARIANT destination) = 0;
  virtual HRESULT WINAPI get_validateOnParse(VARIANT_BOOL* validate) = 0;
  virtual HRESULT WINAPI put_validateOnParse(VARIANT_BOOL validate) = 0;
  virtual HRESULT WINAPI get_resolveExternals(VARIANT_BOOL* resolve) = 0;
  virtual HRESULT WINAPI put_resolveExternals(VARIANT_BOOL resolve) = 0;
  virtual HRESULT WINAPI get_preserveWhiteSpace(VARIANT_BOOL* preserve) = 0;
  // Takes effect while parsing, as validateOnParse and resolveExternals do, so it is set before
  // load or loadXML.
  virtual HRESULT WINAPI put_preserveWhiteSpace(VARIANT_BOOL preserve) = 0;
  virtual HRESULT WINAPI put_onreadystatechange(VARIANT handler) = 0;
  virtual HRESULT WINAPI put_ondataavailable(VARIANT handler) = 0;
  virtual HRESULT WINAPI put_ontransformnode(VARIANT handler) = 0;
};

// Continues at slot 76, past the end of a plain IXMLDOMDocument's table, so the pointer must have
// been obtained for this interface's own identifier and not cast from the base.
struct IXMLDOMDocument2 : IXMLDOMDocument {
  virtual HRESULT WINAPI get_namespaces(void** namespaces) = 0;
  virtual HRESULT WINAPI get_schemas(VARIANT* schemas) = 0;
  virtual HRESULT WINAPI putref_schemas(VARIANT schemas) = 0;
  virtual HRESULT WINAPI validate(IXMLDOMParseError** error) = 0;
  virtual HRESULT WINAPI setProperty(BSTR name, VARIANT value) = 0;
  virtual HRESULT WINAPI getProperty(BSTR name, VARIANT* value) = 0;
};

#endif
