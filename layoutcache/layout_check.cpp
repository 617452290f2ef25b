/*
 * Decides in one forward pass whether a layout's text is well-formed XML with sound namespaces,
 * and records the place and reason when it refuses. CheckLayoutText hands the text to a Checker,
 * whose Run takes the XML declaration and then calls Outside or Content, depending on whether an
 * element is open; both pass markup on by its first characters. The steps share one position,
 * pos_, and two stacks that grow and shrink together: the open elements and the namespace bindings
 * in scope. A step that refuses fills the refusal through Fail and returns false, which ends the
 * pass. An accepted document type declaration is overwritten with blanks in the caller's text.
 */
#include "layoutcache/layout_check.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

#include "layoutcache/layout_text.h"
#include "platform/common/text_decode.h"
#include "layoutcache/xml_declaration.h"
#include "platform/common/wide_text.h"

namespace {

using View = std::string_view;

// The two namespaces XML reserves. TakeDeclaration lets the first be bound to the prefix xml alone
// and the second to no prefix.
const View kXmlNamespace = "http://www.w3.org/XML/1998/namespace";
const View kXmlnsNamespace = "http://www.w3.org/2000/xmlns/";

// The longest name, in UTF-8 bytes, that both parsers take: libxml2 refuses
// longer ones (without XML_PARSE_HUGE), MSXML only far longer ones.
constexpr size_t kMaxNameBytes = 50000;

bool IsSpace(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Tested on the numbers of character references. It leaves out most control characters, the
// surrogates D800 to DFFF, FFFE and FFFF, and also 0x110000, the value at which ReadReference
// stops counting.
bool IsXmlCharacter(uint32_t c) {
  return c == 0x09 || c == 0x0A || c == 0x0D || (c >= 0x20 && c <= 0xD7FF) ||
         (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

// The code point at p, in text that is valid UTF-8.
uint32_t CodePointAt(const unsigned char* p, size_t* length) {
  // The lead byte alone gives the length, and the following bytes are taken as continuation bytes
  // without a test. For C3 A9: 0xC3 & 0x1F is 3, shifted by 6 gives 0xC0, and 0xA9 & 0x3F is 0x29,
  // so the result is U+00E9 with length 2.
  const unsigned char c = p[0];
  if (c < 0x80) {
    *length = 1;
    return c;
  }
  if (c < 0xE0) {
    *length = 2;
    return ((c & 0x1Fu) << 6) | (p[1] & 0x3Fu);
  }
  if (c < 0xF0) {
    *length = 3;
    return ((c & 0x0Fu) << 12) | ((p[1] & 0x3Fu) << 6) | (p[2] & 0x3Fu);
  }
  *length = 4;
  return ((c & 0x07u) << 18) | ((p[1] & 0x3Fu) << 12) | ((p[2] & 0x3Fu) << 6) | (p[3] & 0x3Fu);
}

// XML's name characters.
bool IsNameStart(uint32_t c) {
  // A colon counts as a name character here, even in front. What namespaces allow of it is decided
  // later, by CheckQualifiedName.
  if (c < 0x80) return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':';
  return (c >= 0xC0 && c <= 0xD6) || (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) ||
         (c >= 0x370 && c <= 0x37D) || (c >= 0x37F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D) ||
         (c >= 0x2070 && c <= 0x218F) || (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) ||
         (c >= 0xF900 && c <= 0xFDCF) || (c >= 0xFDF0 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0xEFFFF);
}

bool IsNameCharacter(uint32_t c) {
  if (IsNameStart(c)) return true;
  // These continue a name but cannot start one: "a1" is a name, "1a" is not.
  if (c < 0x80) return c == '-' || c == '.' || (c >= '0' && c <= '9');
  return c == 0xB7 || (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

// What each byte is to the scan, looked up once per byte: most of a layout
// is ASCII names, attribute values and white space. The scans lean on the
// terminator that a std::string keeps after its text: a NUL stops every run,
// so a run needs no separate test of the end.
enum ByteClass : uint8_t {
  // The values are single bits because one byte can belong to several classes: ':' is 1 + 2 + 4 =
  // 7, and '<' and NUL are 16 + 32 = 48. '=', '/' and '>' have no bit at all, so they end a name
  // or a run of blanks but not a run of attribute value.
  kNameStartByte = 1,  // an ASCII name start character
  kNameByte = 2,       // an ASCII name character
  kColonByte = 4,
  kSpaceByte = 8,
  kValueStopByte = 16,  // ends a run of attribute value: a quote, '<', '&', NUL
  kTextStopByte = 32,   // ends a run of text: '<', '&', ']', NUL
  kHighByte = 64,       // a byte of a character beyond ASCII
};

// Filled from the same functions that judge decoded characters, so the table and those functions
// cannot disagree about an ASCII byte.
struct ByteClasses {
  ByteClasses() {
    for (uint32_t c = 0; c < 0x80; ++c) {
      uint8_t bits = 0;
      if (IsNameStart(c)) bits |= kNameStartByte;
      if (IsNameCharacter(c)) bits |= kNameByte;
      if (c == ':') bits |= kColonByte;
      if (IsSpace(static_cast<unsigned char>(c))) bits |= kSpaceByte;
      if (c == '"' || c == '\'' || c == '<' || c == '&' || c == 0) bits |= kValueStopByte;
      if (c == '<' || c == '&' || c == ']' || c == 0) bits |= kTextStopByte;
      of[c] = bits;
    }
    // Bytes beyond ASCII carry no stop bit, so runs of text and values pass over them undecoded.
    // Only a name has to decode them, to learn whether the character may stand in it.
    for (uint32_t c = 0x80; c < 0x100; ++c) of[c] = kHighByte;
  }
  uint8_t of[0x100] = {};
};
// Built during static initialization, so a check must not be started from the constructor of
// another source file's static object: the table might still be all zero, and the runs would then
// not stop at the terminator.
const ByteClasses kBytes;

// The -1 ends the digits of a reference: 'F' is 15 in a hexadecimal one and -1 in a decimal one.
int DigitIn(unsigned char c, bool hex) {
  if (c >= '0' && c <= '9') return c - '0';
  if (hex && c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (hex && c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// What a reference ("&lt;", "&#60;", "&#x3C;") turns out to be.
enum class Reference { kCharacter, kEntity, kMalformed, kUndefined, kForbiddenCharacter };

// A range of the text held as offsets, also used for attribute values, where colon stays false.
// The offsets stay good because the text never changes length during the check.
struct Name {
  size_t begin = 0;
  size_t length = 0;
  bool colon = false;  // the name holds a ':'
};

// The value is the range between the quotes, with its references still unreplaced; ValueText gives
// the text it stands for.
struct Attribute {
  Name name;
  Name value;
};

// Owns its strings, since a URI with its references replaced need not appear anywhere in the text.
// NamespaceOf hands out views into them, which hold only until bindings_ next changes.
struct Binding {
  std::string prefix;  // empty: the default namespace
  std::string uri;
};

// bindingsBefore is the size of bindings_ before this element's own declarations were added;
// shrinking back to it takes them out of scope when the element ends.
struct OpenElement {
  Name name;
  size_t bindingsBefore;
  size_t start;  // of its start tag
};

// Finds two equal items; sorts them when there are many.
template <typename T>
const T* FindDuplicate(std::vector<T>* items) {
  // Up to eight items take at most 28 comparisons and keep their order. The result points into the
  // vector, so it must be used before the vector changes.
  if (items->size() <= 8) {
    for (size_t i = 0; i < items->size(); ++i) {
      for (size_t j = i + 1; j < items->size(); ++j) {
        if ((*items)[i] == (*items)[j]) return &(*items)[i];
      }
    }
    return nullptr;
  }
  // Sorting brings equal items side by side, so one pass over neighbours finds a pair. The order
  // of the items is lost, and callers must pass a list whose order no longer matters.
  std::sort(items->begin(), items->end());
  auto found = std::adjacent_find(items->begin(), items->end());
  return found == items->end() ? nullptr : &*found;
}

// Good for one Run: the position, stacks and flags are not reset. The text must outlive the
// checker and keep its length and buffer, because p_ and size_ are taken once, in the constructor.
class Checker {
 public:
  Checker(std::string* text, XmlRefusal* refusal)
      : text_(text),
        p_(reinterpret_cast<const unsigned char*>(text->data())),
        size_(text->size()),
        refusal_(refusal) {}

  bool Run() {
    XmlDeclaration declaration;
    if (!ParseXmlDeclaration(text_->data(), size_, &declaration)) {
      return Fail(XmlRefusalKind::kNotWellFormed, declaration.errorAt, declaration.error);
    }
    // Starting behind the declaration means that any later "<?xml" reaches ProcessingInstruction,
    // which refuses it.
    pos_ = declaration.present ? declaration.end : 0;
    while (pos_ < size_) {
      // Each call moves pos_ forward or refuses, so the loop ends. For "<a>x</a>", Outside takes
      // "<a>" and opens an element, then a single call of Content passes "x" and takes "</a>",
      // which leaves open_ empty at the end of the text.
      if (!(open_.empty() ? Outside() : Content())) return false;
    }
    if (!open_.empty()) {
      // Fail comes first because it replaces the whole refusal; LeftOpen then adds the place of
      // the innermost start tag. The other way round, that place would be lost.
      Fail(XmlRefusalKind::kNotWellFormed, size_, L"element <" + Text(open_.back().name) + L"> is not closed");
      return LeftOpen(open_.back());
    }
    // Reached by an empty text, or by one that holds only white space, comments and the like.
    if (!rootSeen_) return Fail(XmlRefusalKind::kNotWellFormed, size_, L"no root element");
    return true;
  }

 private:
  // Before and after the root element: white space and markup only.
  bool Outside() {
    if (IsSpace(p_[pos_])) {
      ++pos_;
      return true;
    }
    // A reference is refused here as well: outside the root element '&' is just text.
    if (p_[pos_] != '<') {
      return Fail(XmlRefusalKind::kNotWellFormed, pos_,
                  rootSeen_ ? L"text after the root element" : L"text before the root element");
    }
    return Markup();
  }

  // Inside the root element: text up to the next markup or reference.
  bool Content() {
    const unsigned char* const p = p_;
    size_t i = pos_;
    for (;;) {
      while (!(kBytes.of[p[i]] & kTextStopByte)) ++i;
      const unsigned char c = p[i];
      // The terminator and a NUL within the text look the same to the table; only the comparison
      // with size_ tells them apart.
      if (i >= size_ || c == '<' || c == '&') break;
      // Tested at each ']' in turn, so in "x]]]>" the first one is passed over and the second one
      // matches.
      if (c == ']' && i + 2 < size_ && p_[i + 1] == ']' && p_[i + 2] == '>') {
        return Fail(XmlRefusalKind::kNotWellFormed, i, L"\"]]>\" in text");
      }
      ++i;  // a lone ']', or a NUL inside the text
    }
    pos_ = i;
    // Running out of text is no refusal at this point: Run sees the element still open and reports
    // it with the place of its start tag.
    if (pos_ >= size_) return true;
    return p_[pos_] == '&' ? CheckReference(nullptr) : Markup();
  }

  bool Markup() {
    // A '<' that is the last byte gives 0 here and goes on to StartTag, which refuses it for want
    // of a name.
    const unsigned char next = pos_ + 1 < size_ ? p_[pos_ + 1] : 0;
    if (next == '!') {
      if (At("<!--")) return Comment();
      if (At("<![CDATA[")) {
        if (open_.empty()) return Fail(XmlRefusalKind::kNotWellFormed, pos_, L"a CDATA section outside the root element");
        return CData();
      }
      if (At("<!DOCTYPE")) return DocumentType();
      return Fail(XmlRefusalKind::kNotWellFormed, pos_, L"markup \"<!\" of no known kind");
    }
    if (next == '?') return ProcessingInstruction();
    if (next == '/') {
      if (open_.empty()) return Fail(XmlRefusalKind::kNotWellFormed, pos_, L"an end tag without its start tag");
      return EndTag();
    }
    // Tested only after the other kinds of markup, so comments and processing instructions may
    // still follow the root element.
    if (rootSeen_ && open_.empty()) {
      return Fail(XmlRefusalKind::kNotWellFormed, pos_, L"a second root element");
    }
    return StartTag();
  }

  bool Comment() {
    const size_t start = pos_;
    // The search begins behind the opening "<!--", so the dashes of "<!-->" do not close it. The
    // first "--" found must be the closing one, which is why a comment ending in "--->" is
    // refused.
    const size_t dashes = text_->find("--", pos_ + 4);
    if (dashes == std::string::npos) return Fail(XmlRefusalKind::kNotWellFormed, start, L"a comment that is not closed");
    if (dashes + 2 >= size_ || p_[dashes + 2] != '>') {
      return Fail(XmlRefusalKind::kNotWellFormed, dashes, L"\"--\" inside a comment");
    }
    pos_ = dashes + 3;
    return true;
  }

  bool CData() {
    // Nothing inside is looked at: '<' and '&' are plain characters until the first "]]>". The 9
    // is the length of "<![CDATA[".
    const size_t end = text_->find("]]>", pos_ + 9);
    if (end == std::string::npos) return Fail(XmlRefusalKind::kNotWellFormed, pos_, L"a CDATA section that is not closed");
    pos_ = end + 3;
    return true;
  }

  bool ProcessingInstruction() {
    const size_t start = pos_;
    pos_ += 2;
    Name target;
    if (!TakeName(&target)) {
      return Fail(XmlRefusalKind::kNotWellFormed, start, L"a processing instruction without a target");
    }
    const View name = ViewOf(target);
    // Setting bit 0x20 turns A-Z into a-z, so "XML" and "Xml" are refused like "xml". A longer
    // target such as "xml-stylesheet" has another length and passes.
    if (name.size() == 3 && (name[0] | 0x20) == 'x' && (name[1] | 0x20) == 'm' && (name[2] | 0x20) == 'l') {
      return Fail(XmlRefusalKind::kNotWellFormed, start, L"an XML declaration that is not at the start");
    }
    if (name.find(':') != View::npos) {
      return Fail(XmlRefusalKind::kNamespace, start,
                  L"a colon in the processing instruction target \"" + Text(target) + L"\"");
    }
    if (At("?>")) {
      pos_ += 2;
      return true;
    }
    if (pos_ >= size_ || !IsSpace(p_[pos_])) {
      return Fail(XmlRefusalKind::kNotWellFormed, pos_, L"white space expected after a processing instruction's target");
    }
    const size_t end = text_->find("?>", pos_);
    if (end == std::string::npos) {
      return Fail(XmlRefusalKind::kNotWellFormed, start, L"a processing instruction that is not closed");
    }
    pos_ = end + 2;
    return true;
  }

  // Takes `<!DOCTYPE name [subset]>` when it declares nothing, and blanks it.
  bool DocumentType() {
    const size_t start = pos_;
    if (rootSeen_ || doctypeSeen_) {
      return Fail(XmlRefusalKind::kNotWellFormed, start, L"a document type declaration after the root element or a second one");
    }
    pos_ += 9;
    Name root;
    if (!SkipSpace() || !TakeName(&root)) {
      return Fail(XmlRefusalKind::kNotWellFormed, pos_, L"the document type declaration names no root element");
    }
    SkipSpace();
    if (At("SYSTEM") || At("PUBLIC")) {
      return Fail(XmlRefusalKind::kDocumentType, start, L"a document type with an external identifier is not read");
    }
    // The bracketed part may hold only white space, comments and processing instructions. No
    // entity can therefore be declared, which is why ReadReference needs to know only the five
    // predefined ones.
    if (Take('[')) {
      for (;;) {
        SkipSpace();
        if (pos_ >= size_) return Fail(XmlRefusalKind::kNotWellFormed, start, L"a document type declaration that is not closed");
        if (Take(']')) break;
        if (At("<!--")) {
          if (!Comment()) return false;
          continue;
        }
        if (At("<?")) {
          if (!ProcessingInstruction()) return false;
          continue;
        }
        return Fail(XmlRefusalKind::kDocumentType, pos_,
                    L"the document type declares something; only <!DOCTYPE " + Text(root) + L"> is read");
      }
      SkipSpace();
    }
    if (!Take('>')) return Fail(XmlRefusalKind::kNotWellFormed, pos_, L"'>' expected to close the document type declaration");
    // Blanked byte for byte, with line breaks kept, so byte offsets and line numbers stay as they
    // were. This waits until the whole declaration is accepted, since the messages above still
    // read the root name from the text. The blanks remain even when something further on is
    // refused.
    for (size_t i = start; i < pos_; ++i) {
      if ((*text_)[i] != '\n' && (*text_)[i] != '\r') (*text_)[i] = ' ';
    }
    doctypeSeen_ = true;
    return true;
  }

  bool EndTag() {
    const size_t start = pos_;
    pos_ += 2;
    Name name;
    if (!TakeName(&name)) return Fail(XmlRefusalKind::kNotWellFormed, start, L"an end tag without a name");
    // A reference into open_, good until pop_back below; so the bindings are cut back first and
    // the element is removed last.
    const OpenElement& open = open_.back();
    // The names are compared as written, prefix included: two prefixes bound to one namespace
    // still do not match.
    if (ViewOf(name) != ViewOf(open.name)) {
      Fail(XmlRefusalKind::kNotWellFormed, start,
           L"end tag </" + Text(name) + L"> where </" + Text(open.name) + L"> belongs");
      // The end tag of an element further out: the inner one was left open.
      for (const OpenElement& outer : open_) {
        // In "<a><b></a>" the end tag names a while b is innermost. Since a is open further out,
        // the refusal also gives the place where b started. For "</c>" nothing matches, and only
        // the end tag's place is given.
        if (ViewOf(outer.name) == ViewOf(name)) return LeftOpen(open);
      }
      return false;
    }
    SkipSpace();
    if (!Take('>')) return Fail(XmlRefusalKind::kNotWellFormed, pos_, L"'>' expected to close the end tag");
    bindings_.resize(open.bindingsBefore);
    open_.pop_back();
    return true;
  }

  // The end of the plain name at i (ASCII name characters, no colon); i
  // when none starts there.
  static size_t PlainNameEnd(const unsigned char* p, size_t i) {
    // Testing both bits at once turns away ':', which has the colon bit too. A name also ends at a
    // byte beyond ASCII; PlainStartTag then finds neither a blank nor '=' nor the tag's end there
    // and leaves the tag to StartTag.
    if ((kBytes.of[p[i]] & (kNameStartByte | kColonByte)) != kNameStartByte) return i;
    do {
      ++i;
    } while ((kBytes.of[p[i]] & (kNameByte | kColonByte)) == kNameByte);
    return i;
  }

  // The end of the quoted value at i; 0 when the value holds a reference or
  // '<' or is not closed (or i holds no quote).
  static size_t PlainValueEnd(const unsigned char* p, size_t i) {
    const unsigned char quote = p[i];
    if (quote != '"' && quote != '\'') return 0;
    for (++i;; ++i) {
      while (!(kBytes.of[p[i]] & kValueStopByte)) ++i;
      // In "it's" within double quotes the apostrophe stops the run, is not the opening quote, and
      // the scan goes on. The 0 for failure cannot be mistaken for an end, as a value always has
      // its tag's '<' somewhere before it.
      if (p[i] == quote) return i + 1;
      if (p[i] != '"' && p[i] != '\'') return 0;
    }
  }

  // Most start tags, told in one pass over them: plain names, values without
  // references, no namespace declaration, no two attribute names with one
  // sieve bit, within the depth. Such a tag is taken as StartTag takes it;
  // false, with nothing changed, leaves a tag to StartTag's steps, which
  // also say what is wrong with one.
  bool PlainStartTag() {
    if (open_.size() >= static_cast<size_t>(kMaxLayoutDepth)) return false;
    const unsigned char* const p = p_;
    const Name name{pos_ + 1, PlainNameEnd(p, pos_ + 1) - (pos_ + 1), false};
    if (name.length == 0 || name.length > kMaxNameBytes) return false;
    size_t i = name.begin + name.length;
    uint64_t sieve = 0;
    for (;;) {
      const size_t spaceAt = i;
      while (kBytes.of[p[i]] & kSpaceByte) ++i;
      // Reading one byte past the '/' stays in bounds: at worst it is the terminator.
      if (p[i] == '>' || (p[i] == '/' && p[i + 1] == '>')) break;
      const Name attribute{i, PlainNameEnd(p, i) - i, false};
      // Standing still at spaceAt means that no white space came before the attribute, as in
      // a="1"b="2". The end of the text also leaves here, as a name of length 0.
      if (i == spaceAt || attribute.length == 0 || attribute.length > kMaxNameBytes ||
          IsDefaultDeclaration(attribute)) {
        return false;
      }
      const uint64_t bit = SieveBit(attribute);
      // A shared bit does not prove a repeated name, so the tag is not refused but left to
      // StartTag, which compares the names themselves.
      if (sieve & bit) return false;
      sieve |= bit;
      for (i += attribute.length; kBytes.of[p[i]] & kSpaceByte;) ++i;
      if (p[i] != '=') return false;
      for (++i; kBytes.of[p[i]] & kSpaceByte;) ++i;
      i = PlainValueEnd(p, i);
      if (i == 0) return false;
    }
    rootSeen_ = true;
    if (p[i] == '>') {
      // No declaration can occur in such a tag, so the present number of bindings is also the
      // number before it.
      open_.push_back(OpenElement{name, bindings_.size(), pos_});
      pos_ = i + 1;
    } else {
      pos_ = i + 2;
    }
    return true;
  }

  bool StartTag() {
    if (PlainStartTag()) return true;
    const size_t start = pos_;
    ++pos_;
    Name name;
    if (!TakeName(&name)) return Fail(XmlRefusalKind::kNotWellFormed, start, L"'<' not followed by a name");
    // Counts the elements already open, so once the limit is reached even an empty element such as
    // "<a/>" is refused.
    if (open_.size() >= static_cast<size_t>(kMaxLayoutDepth)) {
      wchar_t why[64];
      FormatText(why, 64, L"elements nested deeper than %d levels", kMaxLayoutDepth);
      return Fail(XmlRefusalKind::kTooDeep, start, why);
    }
    attributes_.clear();
    bool empty = false;
    // Told along the way: whether any name takes part in namespaces, and
    // whether the sieve bits tell that no two attributes have the same name
    // (the names are compared only when they do not).
    bool plain = !name.colon;
    bool differ = true;
    uint64_t sieve = 0;
    for (;;) {
      // White space is required before an attribute but not before the end of the tag, so its
      // absence matters only further down.
      const bool spaced = SkipSpace();
      if (pos_ >= size_) return Fail(XmlRefusalKind::kNotWellFormed, start, L"a start tag that is not closed");
      if (Take('>')) break;
      if (p_[pos_] == '/' && p_[pos_ + 1] == '>') {
        pos_ += 2;
        empty = true;
        break;
      }
      Attribute attribute;
      if (!spaced || !TakeName(&attribute.name)) {
        return Fail(XmlRefusalKind::kNotWellFormed, pos_, L"an attribute name or the end of the tag expected");
      }
      SkipSpace();
      if (!Take('=')) return Fail(XmlRefusalKind::kNotWellFormed, pos_, L"'=' expected after attribute " + Text(attribute.name));
      SkipSpace();
      if (!TakeAttributeValue(&attribute.value)) return false;
      attributes_.push_back(attribute);
      // "xmlns:p" already shows by its colon; only the bare "xmlns" needs a test of its own.
      plain = plain && !attribute.name.colon && !IsDefaultDeclaration(attribute.name);
      const uint64_t bit = SieveBit(attribute.name);
      differ = differ && (sieve & bit) == 0;
      sieve |= bit;
    }
    rootSeen_ = true;
    // Taken before CheckNamespaces adds this tag's declarations, so that closing the element
    // removes exactly those.
    const size_t bindingsBefore = bindings_.size();
    if (!differ && !CheckAttributesOnce(start, name)) return false;
    if (!plain && !CheckNamespaces(start, name)) return false;
    if (empty) {
      // An empty element has no content and no end tag, so its declarations go out of scope at
      // once.
      bindings_.resize(bindingsBefore);
    } else {
      open_.push_back(OpenElement{name, bindingsBefore, start});
    }
    return true;
  }

  bool TakeAttributeValue(Name* value) {
    if (pos_ >= size_ || (p_[pos_] != '"' && p_[pos_] != '\'')) {
      return Fail(XmlRefusalKind::kNotWellFormed, pos_, L"an attribute value must be quoted");
    }
    const unsigned char quote = p_[pos_++];
    value->begin = pos_;
    for (;;) {
      pos_ = ValueStop(pos_);
      const unsigned char c = p_[pos_];
      if (c == quote || pos_ >= size_) break;
      if (c == '<') return Fail(XmlRefusalKind::kNotWellFormed, pos_, L"'<' in an attribute value");
      if (c == '&') {
        // Every reference is checked as the value is taken, so ValueText can later replace
        // references without looking at the outcome.
        if (!CheckReference(nullptr)) return false;
      } else {
        ++pos_;  // the other quote, or a NUL inside the value
      }
    }
    // Reported at the opening quote, as the end of the text would say little about where the value
    // began.
    if (pos_ >= size_) return Fail(XmlRefusalKind::kNotWellFormed, value->begin - 1, L"an attribute value that is not closed");
    value->length = pos_ - value->begin;
    ++pos_;
    return true;
  }

  bool CheckReference(uint32_t* code) {
    const size_t start = pos_;
    uint32_t character = 0;
    // For an undefined entity ReadReference has moved pos_ past the ';', so the message can quote
    // all of "&name;". For a malformed one pos_ has not moved.
    switch (ReadReference(&pos_, &character)) {
      case Reference::kCharacter:
      case Reference::kEntity:
        if (code != nullptr) *code = character;
        return true;
      case Reference::kForbiddenCharacter: {
        wchar_t why[64];
        FormatText(why, 64, L"a reference to character U+%04X, which XML does not allow", character);
        return Fail(XmlRefusalKind::kNotWellFormed, start, why);
      }
      case Reference::kUndefined:
        return Fail(XmlRefusalKind::kNotWellFormed, start,
                    L"entity " + WideOf(text_->data() + start, pos_ - start) + L" is not defined");
      case Reference::kMalformed:
        break;
    }
    return Fail(XmlRefusalKind::kNotWellFormed, start, L"'&' that starts no well-formed reference");
  }

  // Reads the reference at *at (which holds '&') and moves *at past it.
  Reference ReadReference(size_t* at, uint32_t* character) const {
    size_t i = *at + 1;
    if (i < size_ && p_[i] == '#') {
      ++i;
      // Only a small x starts a hexadecimal reference: in "&#X3C;" the X is no digit, no digits
      // are counted, and the reference is malformed.
      const bool hex = i < size_ && p_[i] == 'x';
      if (hex) ++i;
      uint32_t value = 0;
      size_t digits = 0;
      for (int digit; i < size_ && (digit = DigitIn(p_[i], hex)) >= 0; ++i, ++digits) {
        // "&#x3C;" gives 3, then 3 * 16 + 12 = 60, which is '<'. The cap keeps a long row of
        // digits from wrapping round to an allowed character: the largest step, 0x110000 * 16 +
        // 15, still fits 32 bits, and a capped value stays capped.
        value = std::min<uint32_t>(value * (hex ? 16 : 10) + digit, 0x110000);
      }
      if (digits == 0 || i >= size_ || p_[i] != ';') return Reference::kMalformed;
      *at = i + 1;
      *character = value;
      return IsXmlCharacter(value) ? Reference::kCharacter : Reference::kForbiddenCharacter;
    }
    size_t end = i;
    if (!NameEnd(&end) || end >= size_ || p_[end] != ';') return Reference::kMalformed;
    const View name(text_->data() + i, end - i);
    *at = end + 1;
    static const struct {
      View name;
      uint32_t character;
    } kPredefined[] = {{"lt", '<'}, {"gt", '>'}, {"amp", '&'}, {"apos", '\''}, {"quot", '"'}};
    for (const auto& entity : kPredefined) {
      if (entity.name == name) {
        *character = entity.character;
        return Reference::kEntity;
      }
    }
    return Reference::kUndefined;
  }

  // One bit of 64 for a name, from its length and its outer bytes: names
  // whose bits differ are different names.
  uint64_t SieveBit(const Name& name) const {
    // "id" gives 2 * 7 + 105 * 3 + 100 = 429, and 429 & 63 is 45. "minWidth" and "maxWidth" agree
    // in length and outer letters, so they share a bit although they differ. The name must not be
    // empty, or the last byte would be read from before it.
    const unsigned mix = static_cast<unsigned>(name.length) * 7u + p_[name.begin] * 3u + p_[name.begin + name.length - 1];
    return uint64_t(1) << (mix & 63u);
  }

  bool CheckAttributesOnce(size_t start, const Name& element) {
    if (attributes_.size() < 2) return true;
    const View* twice = nullptr;
    if (attributes_.size() <= 8) {
      for (size_t i = 0; i < attributes_.size() && twice == nullptr; ++i) {
        for (size_t j = i + 1; j < attributes_.size(); ++j) {
          if (attributes_[i].name.length == attributes_[j].name.length &&
              ViewOf(attributes_[i].name) == ViewOf(attributes_[j].name)) {
            // Stored in names_ so that the pointer refers to something that outlives the loops, as
            // it does when FindDuplicate supplies it.
            names_.assign(1, ViewOf(attributes_[i].name));
            twice = &names_[0];
            break;
          }
        }
      }
    } else {
      names_.clear();
      for (const Attribute& attribute : attributes_) names_.push_back(ViewOf(attribute.name));
      twice = FindDuplicate(&names_);
    }
    if (twice == nullptr) return true;
    return Fail(XmlRefusalKind::kNotWellFormed, start,
                L"attribute " + WideOf(twice->data(), twice->size()) + L" appears twice in <" + Text(element) + L">");
  }

  bool CheckNamespaces(size_t start, const Name& element) {
    bool plain = !element.colon;
    for (const Attribute& attribute : attributes_) {
      plain = plain && !attribute.name.colon && !IsDefaultDeclaration(attribute.name);
    }
    if (plain) return true;  // no prefix used, none declared, no default namespace
    // All declarations are taken before any prefix is looked up, because a prefix may be used
    // ahead of its declaration in the same tag, as in <p:a xmlns:p="u">.
    for (const Attribute& attribute : attributes_) {
      if (!TakeDeclaration(start, attribute)) return false;
    }
    if (!CheckQualifiedName(start, element)) return false;
    const View elementPrefix = PrefixOf(ViewOf(element));
    if (elementPrefix == "xmlns") {
      return Fail(XmlRefusalKind::kNamespace, start, L"the prefix xmlns is reserved for namespace declarations");
    }
    View uri;
    if (!elementPrefix.empty() && !NamespaceOf(elementPrefix, &uri)) {
      return Fail(XmlRefusalKind::kNamespace, start,
                  L"namespace prefix " + Wide(elementPrefix) + L" of <" + Text(element) + L"> is not declared");
    }
    expanded_.clear();
    for (const Attribute& attribute : attributes_) {
      const View name = ViewOf(attribute.name);
      if (IsDeclaration(name)) continue;
      if (!CheckQualifiedName(start, attribute.name)) return false;
      const View prefix = PrefixOf(name);
      // An attribute without a prefix is in no namespace, whatever the default one is; repeats
      // among such names are CheckAttributesOnce's business.
      if (prefix.empty()) continue;
      if (!NamespaceOf(prefix, &uri)) {
        return Fail(XmlRefusalKind::kNamespace, start,
                    L"namespace prefix " + Wide(prefix) + L" of attribute " + Text(attribute.name) + L" is not declared");
      }
      // The pair is the attribute's real name. With a and b both bound to "u", a:x and b:x both
      // become ("u", "x") and are refused, though they are spelled differently. The views into
      // bindings_ hold because no binding is added after the first loop.
      expanded_.emplace_back(uri, name.substr(prefix.size() + 1));
    }
    const std::pair<View, View>* twice = FindDuplicate(&expanded_);
    if (twice == nullptr) return true;
    return Fail(XmlRefusalKind::kNamespace, start,
                L"two attributes named " + Wide(twice->second) + L" in namespace " + Wide(twice->first) +
                    L" on <" + Text(element) + L">");
  }

  bool IsDefaultDeclaration(const Name& name) const {
    return name.length == 5 && std::memcmp(p_ + name.begin, "xmlns", 5) == 0;
  }

  // A bare "xmlns:" counts as a declaration too; CheckQualifiedName then refuses it for its empty
  // second part.
  static bool IsDeclaration(View name) { return name == "xmlns" || name.substr(0, 6) == "xmlns:"; }

  bool TakeDeclaration(size_t start, const Attribute& attribute) {
    const View name = ViewOf(attribute.name);
    if (!IsDeclaration(name)) return true;
    if (!CheckQualifiedName(start, attribute.name)) return false;
    const std::string uri = ValueText(attribute.value);
    // "xmlns:p" gives "p"; a bare "xmlns" gives an empty prefix, which stands for the default
    // namespace.
    const View prefix = name.size() > 5 ? name.substr(6) : View();
    if (prefix == "xmlns") return Fail(XmlRefusalKind::kNamespace, start, L"the prefix xmlns cannot be declared");
    if (prefix == "xml") {
      // Declaring xml again is allowed as long as it names its own namespace.
      if (uri != kXmlNamespace) return Fail(XmlRefusalKind::kNamespace, start, L"the prefix xml is bound to another namespace");
    } else if (uri == kXmlNamespace || uri == kXmlnsNamespace) {
      return Fail(XmlRefusalKind::kNamespace, start, L"the namespace " + Wide(uri) + L" is bound to another prefix");
    } else if (uri.empty() && !prefix.empty()) {
      return Fail(XmlRefusalKind::kNamespace, start, L"the prefix " + Wide(prefix) + L" is declared with an empty namespace");
    }
    bindings_.push_back(Binding{std::string(prefix), uri});
    return true;
  }

  // One or two non-empty parts, the second one starting a name.
  bool CheckQualifiedName(size_t start, const Name& name) {
    const View text = ViewOf(name);
    const size_t colon = text.find(':');
    if (colon == View::npos) return true;
    size_t length = 0;
    // "a:b" passes; ":b", "a:", "a:b:c" and "a:1b" do not. The length is tested before
    // CodePointAt, so a character is decoded only when one follows the colon within the name.
    const bool wellFormed = colon > 0 && colon + 1 < text.size() && text.find(':', colon + 1) == View::npos &&
                            IsNameStart(CodePointAt(p_ + name.begin + colon + 1, &length));
    if (wellFormed) return true;
    return Fail(XmlRefusalKind::kNamespace, start, L"\"" + Text(name) + L"\" is not a well-formed qualified name");
  }

  static View PrefixOf(View name) {
    const size_t colon = name.find(':');
    return colon == View::npos ? View() : name.substr(0, colon);
  }

  // The namespace a prefix is bound to in scope; false when it is not.
  bool NamespaceOf(View prefix, View* uri) const {
    if (prefix == "xml") {
      *uri = kXmlNamespace;
      return true;
    }
    // From the newest binding back, so a declaration on an inner element hides an outer one for
    // the same prefix.
    for (size_t i = bindings_.size(); i > 0; --i) {
      if (bindings_[i - 1].prefix == prefix) {
        *uri = bindings_[i - 1].uri;
        return true;
      }
    }
    return false;
  }

  // An attribute value as the DOM gives it: references replaced, literal
  // white space a space each (CR LF counting as one).
  std::string ValueText(const Name& value) const {
    std::string text;
    size_t i = value.begin;
    const size_t end = value.begin + value.length;
    while (i < end) {
      const unsigned char c = p_[i];
      if (c == '&') {
        uint32_t character = 0;
        // A character that comes from a reference is appended as it is, while a literal one goes
        // through the white space rule below: a literal CR LF becomes one space, but "&#10;" stays
        // a line feed.
        ReadReference(&i, &character);
        AppendUtf8(text, character);
        continue;
      }
      if (c == '\r' && i + 1 < end && p_[i + 1] == '\n') ++i;
      text.push_back(IsSpace(c) ? ' ' : static_cast<char>(c));
      ++i;
    }
    return text;
  }

  bool TakeName(Name* name) {
    name->begin = pos_;
    // NameEnd moves pos_ only on success, so after a failure the caller still stands where the
    // name was expected.
    if (!NameEnd(&pos_, &name->colon)) return false;
    name->length = pos_ - name->begin;
    return true;
  }

  // Moves *at past the name that starts there; false when none does.
  bool NameEnd(size_t* at, bool* colon = nullptr) const {
    const unsigned char* const p = p_;
    const size_t size = size_;
    size_t i = *at;
    if (i >= size) return false;
    size_t length = 1;
    if (p[i] < 0x80 ? !(kBytes.of[p[i]] & kNameStartByte) : !IsNameStart(CodePointAt(p + i, &length))) {
      return false;
    }
    // Collects the classes of the name's bytes, so whether it holds a colon is known without a
    // second pass.
    uint8_t seen = kBytes.of[p[i]];
    for (i += length;;) {
      const uint8_t bits = kBytes.of[p[i]];
      if (bits & kNameByte) {
        seen |= bits;
        ++i;
      } else if ((bits & kHighByte) && i < size && IsNameCharacter(CodePointAt(p + i, &length)) &&
                 length <= size - i) {
        i += length;
      } else {
        break;
      }
    }
    // A name of 50,000 bytes passes and one of 50,001 does not. To the caller this looks like no
    // name at all, so the start is noted for Fail, which then reports the length instead of the
    // caller's reason.
    if (i - *at > kMaxNameBytes) {
      if (longNameAt_ == View::npos) longNameAt_ = *at;
      return false;
    }
    *at = i;
    if (colon != nullptr) *colon = (seen & kColonByte) != 0;
    return true;
  }

  // The scans keep their place and the text in locals: a byte read through
  // p_ could otherwise be the checker's own members to the compiler.
  bool SkipSpace() {
    // True only when at least one blank was passed, which is how callers learn whether a required
    // separator was there.
    const unsigned char* const p = p_;
    size_t i = pos_;
    if (!(kBytes.of[p[i]] & kSpaceByte)) return false;
    while (kBytes.of[p[++i]] & kSpaceByte) {
    }
    pos_ = i;
    return true;
  }

  size_t ValueStop(size_t i) const {
    const unsigned char* const p = p_;
    while (!(kBytes.of[p[i]] & kValueStopByte)) ++i;
    // May be the terminator's position, so the caller has to compare it with size_.
    return i;
  }

  bool At(const char* literal) const {
    const size_t length = std::strlen(literal);
    // The remaining length is tested first, so a literal cut off by the end of the text simply
    // does not match.
    return size_ - pos_ >= length && std::memcmp(p_ + pos_, literal, length) == 0;
  }

  bool Take(char c) {
    if (pos_ >= size_ || p_[pos_] != static_cast<unsigned char>(c)) return false;
    ++pos_;
    return true;
  }

  View ViewOf(const Name& name) const { return View(text_->data() + name.begin, name.length); }
  std::wstring Text(const Name& name) const { return WideOf(text_->data() + name.begin, name.length); }
  static std::wstring Wide(View text) { return WideOf(text.data(), text.size()); }

  // Borrows RefusalAt just to turn the offset into a line and column. It returns false so that a
  // caller can return it directly.
  bool LeftOpen(const OpenElement& open) {
    const XmlRefusal where = RefusalAt(XmlRefusalKind::kNotWellFormed, *text_, open.start, std::wstring());
    refusal_->openLine = where.line;
    refusal_->openColumn = where.column;
    return false;
  }

  // A name found too long is the fault, wherever the caller that looked for
  // a name reports it.
  bool Fail(XmlRefusalKind kind, size_t at, std::wstring why) {
    if (longNameAt_ != View::npos) {
      kind = XmlRefusalKind::kNotWellFormed;
      at = longNameAt_;
      why = L"a name longer than " + DecimalText(kMaxNameBytes) + L" bytes";
    }
    *refusal_ = RefusalAt(kind, *text_, at, std::move(why));
    return false;
  }

  std::string* text_;
  // The same bytes as text_, unsigned so that one beyond ASCII indexes the upper half of the class
  // table and not a negative place. Blanks written through text_ show here too.
  const unsigned char* p_;
  size_t size_;
  XmlRefusal* refusal_;
  size_t pos_ = 0;
  bool rootSeen_ = false;
  bool doctypeSeen_ = false;
  mutable size_t longNameAt_ = View::npos;  // where the first name over kMaxNameBytes starts
  // From the root to the innermost element; bindings_ runs in the same order, oldest declaration
  // first.
  std::vector<OpenElement> open_;
  std::vector<Binding> bindings_;
  // This list and the two below serve one start tag at a time and are members so that their
  // storage is reused from tag to tag.
  std::vector<Attribute> attributes_;
  std::vector<View> names_;
  std::vector<std::pair<View, View>> expanded_;
};

}  // namespace

// Both pointers must be valid. The refusal is reset first, so after true it holds only default
// values. After false the text may already have had its document type blanked.
bool CheckLayoutText(std::string* text, XmlRefusal* refusal) {
  *refusal = XmlRefusal();
  return Checker(text, refusal).Run();
}
