// The parts of the XML layer that do not depend on the DOM binding: searches,
// walks and the integer reading of attributes.
#include "layoutcache/xml_document.h"

#include "platform/common/blanks.h"

#include <climits>
#include <cwchar>
#include <utility>

namespace {

// Gives 99 for anything that is not a digit, the terminator included. That is above every base
// used here, so a single "DigitValue(c) < base" tests for a digit, for its range and for the end
// of the text.
template <typename Char>
int DigitValue(Char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 99;
}

// Printable ASCII but the space is never blank: no need to ask.
template <typename Char>
bool SurelyNotBlank(Char c) {
  return c > ' ' && c < 0x7F;
}

const wchar_t* SkipBlanks(const wchar_t* p) {
  while (!SurelyNotBlank(*p) && IsBlank(*p)) ++p;
  return p;
}

// UTF-8 text: the blanks beyond ASCII are two- and three-byte characters.
const char* SkipBlanks(const char* text) {
  // Read as unsigned, since a plain char may be signed: bytes from 0x80 up would then turn
  // negative and fail the range test and the masks below.
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  for (;;) {
    // The tests for continuation bytes run left to right and fail on the terminator, so a
    // character cut short at the end is never read past. As an example, the bytes E3 80 80 are put
    // together as 0x3000 before IsBlank is asked.
    if (*p < 0x80) {
      if (SurelyNotBlank(*p) || *p == 0 || !IsBlank(wchar_t(*p))) break;
      ++p;
    } else if ((p[0] & 0xE0) == 0xC0 && (p[1] & 0xC0) == 0x80 &&
               IsBlank(wchar_t(((p[0] & 0x1F) << 6) | (p[1] & 0x3F)))) {
      p += 2;
    } else if ((p[0] & 0xF0) == 0xE0 && (p[1] & 0xC0) == 0x80 && (p[2] & 0xC0) == 0x80 &&
               IsBlank(wchar_t(((p[0] & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F)))) {
      p += 3;
    } else {
      break;
    }
  }
  return reinterpret_cast<const char*>(p);
}

// Base detection follows strtol with base 0: "0x" needs a hexadecimal digit
// after it to count as a prefix, otherwise the "0" alone is the number.
template <typename Char>
bool ReadNumber(const Char* text, int32_t* value) {
  const Char* p = SkipBlanks(text);
  bool negative = false;
  // One sign at most, with the digits directly after it: "+-5" and "- 5" give no number.
  if (*p == '+' || *p == '-') {
    negative = (*p == '-');
    ++p;
  }
  int base = 10;
  // "0xg" fails here, is taken as base 8, and reads as 0, stopping at the x.
  if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && DigitValue(p[2]) < 16) {
    base = 16;
    p += 2;
  } else if (p[0] == '0') {
    // The 0 is not skipped, so a lone "0" still has the digit required below. "017" gives 15,
    // while "08" gives 0 because 8 ends the octal digits.
    base = 8;
  }
  // On failure *value is left untouched.
  if (DigitValue(*p) >= base) return false;
  // The negative range reaches one further, to 2147483648; negating INT32_MIN in 32 bits would
  // overflow.
  const int64_t limit = negative ? -static_cast<int64_t>(INT32_MIN) : INT32_MAX;
  int64_t magnitude = 0;
  for (; DigitValue(*p) < base; ++p) {
    magnitude = magnitude * base + DigitValue(*p);
    // Clamping at every digit keeps the next product within 64 bits, however long the number is.
    if (magnitude > limit) magnitude = limit;  // saturate, keep consuming digits
  }
  *value = static_cast<int32_t>(negative ? -magnitude : magnitude);
  return true;
}

// Most numbers of a layout are plain decimals: a first digit 1-9 has no
// blank, sign or base before it, so only the digits need reading.
template <typename Char>
bool ReadAutoBaseIntOf(const Char* text, int32_t* value) {
  // The subtraction is unsigned, so characters below '1' wrap to huge values and one comparison
  // covers both ends. A leading 0 goes to ReadNumber, which settles the base.
  if (static_cast<uint32_t>(text[0]) - '1' >= 9u) return ReadNumber(text, value);
  uint64_t magnitude = 0;
  for (uint32_t digit; (digit = static_cast<uint32_t>(*text) - '0') < 10u; ++text) {
    magnitude = magnitude * 10 + digit;
    if (magnitude > INT32_MAX) magnitude = INT32_MAX;  // saturate, keep consuming digits
  }
  *value = static_cast<int32_t>(magnitude);
  return true;
}

}  // namespace

bool ReadAutoBaseInt(const wchar_t* text, int32_t* value) { return ReadAutoBaseIntOf(text, value); }
bool ReadAutoBaseInt(const char* text, int32_t* value) { return ReadAutoBaseIntOf(text, value); }

XmlCursor::XmlCursor(XmlCursor&& other) noexcept
    : node_(other.node_), element_(other.element_), walking_(other.walking_) {
  other.node_ = nullptr;
  other.element_ = nullptr;
  other.walking_ = false;
}

XmlCursor& XmlCursor::operator=(XmlCursor&& other) noexcept {
  if (this == &other) return *this;
  // Our own references must go before the swap, which hands other whatever this cursor holds;
  // ReleaseAll therefore has to leave all three fields empty.
  ReleaseAll();
  std::swap(node_, other.node_);
  std::swap(element_, other.element_);
  std::swap(walking_, other.walking_);
  return *this;
}

bool XmlCursor::AtEnd(const XmlCursor& parent) const {
  // An element without child nodes gives a walking cursor with no node, which is at the end at
  // once. A cursor that is not walking never gets there under a parent with an element, so loops
  // must start from FirstChild.
  return parent.element_ == nullptr || (walking_ && node_ == nullptr);
}

// Only the pointer to name is kept, so the name must outlive this object.
XmlAttributeRead::XmlAttributeRead(const wchar_t* name, std::wstring* text, int32_t* number)
    : name(name), text(text), number(number) {
#if defined(_WIN32) || defined(_WIN32_WCE)
  LayOutPrefixed(name, &prefixed);
#else
  size_t i = 0;
  for (; name[i] != 0 && i + 1 < sizeof plain; ++i) {
    // The cast also turns away negative values where wchar_t is signed.
    if (static_cast<uint32_t>(name[i]) >= 0x80 || name[i] == L':') break;
    plain[i] = static_cast<char>(name[i]);
  }
  // A name that was not copied to its end is dropped whole, because a shortened one could match
  // another attribute. The longest that fits has 31 characters.
  plain[name[i] == 0 ? i : 0] = 0;
#endif
}

#if defined(_WIN32) || defined(_WIN32_WCE)
bool LayOutPrefixed(const wchar_t* name, XmlAttributeRead::Prefixed* laid) {
  const size_t length = std::wcslen(name);
  // Strictly less, to leave room for the terminator that wmemcpy copies along.
  const bool fits = length < sizeof laid->text / sizeof laid->text[0];
  laid->unused = 0;
  laid->bytes = fits ? static_cast<uint32_t>(length * sizeof(wchar_t)) : 0;
  std::wmemcpy(laid->text, fits ? name : L"", fits ? length + 1 : 1);
  return fits;
}
#endif

void XmlCursor::ReadEach(const XmlAttributeRead* reads, size_t count) const {
  for (size_t i = 0; i < count; ++i) {
    if (reads[i].text != nullptr) *reads[i].text = Attribute(reads[i].name);
    // The number already held is passed as the default, so it survives a missing or non-numeric
    // attribute.
    if (reads[i].number != nullptr) *reads[i].number = AttributeInt(reads[i].name, *reads[i].number);
  }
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
  // Reached only by a value that is none of the enumerators.
  return L"refused";
}

// openLine and openColumn are not touched here.
void XmlDocument::Refuse(XmlRefusalKind kind, int32_t line, int32_t column, std::wstring message) {
  refusal_.kind = kind;
  refusal_.line = line;
  refusal_.column = column;
  refusal_.message = std::move(message);
}

XmlCursor XmlDocument::FindChild(const XmlCursor& parent, const wchar_t* tag, const wchar_t* attributeName,
                                 const wchar_t* attributeValue) const {
  if (!parent.HasElement()) return XmlCursor();
  for (XmlCursor child = parent.FirstChild(); !child.AtEnd(parent); child.Next()) {
    // The tag is compared first because that builds no string, while Attribute does. A missing
    // attribute reads as empty, so an empty attributeValue also matches a child without it.
    if (child.HasTag(tag) && child.Attribute(attributeName) == attributeValue) return child;
  }
  return XmlCursor();
}
