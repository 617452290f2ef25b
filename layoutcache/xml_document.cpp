// The parts of the XML layer that do not depend on the DOM binding: searches,
// walks and the integer reading of attributes.
#include "layoutcache/xml_document.h"

#include "platform/common/blanks.h"

#include <climits>
#include <utility>

namespace {

int DigitValue(wchar_t c) {
  if (c >= L'0' && c <= L'9') return c - L'0';
  if (c >= L'a' && c <= L'f') return c - L'a' + 10;
  if (c >= L'A' && c <= L'F') return c - L'A' + 10;
  return 99;
}

}  // namespace

// Base detection follows strtol with base 0: "0x" needs a hexadecimal digit
// after it to count as a prefix, otherwise the "0" alone is the number.
bool ReadAutoBaseInt(const wchar_t* text, int32_t* value) {
  const wchar_t* p = text;
  while (IsBlank(*p)) ++p;
  bool negative = false;
  if (*p == L'+' || *p == L'-') {
    negative = (*p == L'-');
    ++p;
  }
  int base = 10;
  if (p[0] == L'0' && (p[1] == L'x' || p[1] == L'X') && DigitValue(p[2]) < 16) {
    base = 16;
    p += 2;
  } else if (p[0] == L'0') {
    base = 8;
  }
  if (DigitValue(*p) >= base) return false;
  const int64_t limit = negative ? -static_cast<int64_t>(INT32_MIN) : INT32_MAX;
  int64_t magnitude = 0;
  for (; DigitValue(*p) < base; ++p) {
    magnitude = magnitude * base + DigitValue(*p);
    if (magnitude > limit) magnitude = limit;  // saturate, keep consuming digits
  }
  *value = static_cast<int32_t>(negative ? -magnitude : magnitude);
  return true;
}

int32_t XmlCursor::AttributeInt(const wchar_t* name, int32_t defaultValue) const {
  int32_t value = 0;
  return ReadAutoBaseInt(Attribute(name).c_str(), &value) ? value : defaultValue;
}

bool XmlCursor::AtEnd(const XmlCursor& parent) const {
  return parent.element_ == nullptr || position_ == parent.childCount_;
}

void XmlCursor::Next() {
  if (position_ == -1) return;
  ++position_;
  TakeNodeAtPosition();
}

const wchar_t* XmlRefusalKindText(XmlRefusalKind kind) {
  switch (kind) {
    case XmlRefusalKind::kNone: return L"not refused";
    case XmlRefusalKind::kMissingFile: return L"missing file";
    case XmlRefusalKind::kNotWellFormed: return L"not well-formed";
    case XmlRefusalKind::kDocumentType: return L"document type declaration";
    case XmlRefusalKind::kTooLarge: return L"too large";
    case XmlRefusalKind::kTooDeep: return L"too deep";
    case XmlRefusalKind::kNamespace: return L"namespace";
    case XmlRefusalKind::kEncoding: return L"encoding";
    case XmlRefusalKind::kPathTooLong: return L"path too long";
    case XmlRefusalKind::kParserUnavailable: return L"parser unavailable";
  }
  return L"refused";
}

void XmlDocument::Refuse(XmlRefusalKind kind, int32_t line, int32_t column, std::wstring message) {
  refusal_.kind = kind;
  refusal_.line = line;
  refusal_.column = column;
  refusal_.message = std::move(message);
}

XmlCursor XmlDocument::FindChild(XmlCursor parent, std::wstring tag, std::wstring attributeName,
                                 std::wstring attributeValue) const {
  if (!parent.HasElement()) return XmlCursor();
  for (XmlCursor child = parent.FirstChild(); !child.AtEnd(parent); child.Next()) {
    if (child.TagName() == tag && child.Attribute(attributeName.c_str()) == attributeValue) {
      return child;
    }
  }
  return XmlCursor();
}
