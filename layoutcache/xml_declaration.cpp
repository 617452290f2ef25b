/*
 * Parses the XML declaration that may open a text, in one forward pass over its bytes. The entry
 * point resets the result and passes a text without a declaration as a success; otherwise a reader
 * moves one shared position through version, encoding and standalone, in that order, up to the
 * closing mark. Results and errors are kept as byte offsets into the text.
 */
#include "layoutcache/xml_declaration.h"

#include <cstring>

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

class DeclarationReader {
 public:
  DeclarationReader(const char* text, size_t size, XmlDeclaration* out)
      : text_(text), size_(size), out_(out) {}

  bool Read() {
    position_ = 5;  // "<?xml"
    std::string version;
    if (!Pseudo("version", &version)) return Fail(L"the XML declaration has no version");
    if (version != "1.0") return Fail(L"only XML version 1.0 is read");
    // Taken before the white space, so the encoding range includes it: in <?xml version="1.0"
    // encoding="UTF-8"?> it runs from 19 to 36, and the rest still reads as a declaration without
    // it.
    size_t before = position_;
    std::string value;
    if (Pseudo("encoding", &value)) {
      if (!IsEncodingName(value)) return Fail(L"the encoding name is not well-formed", before);
      out_->encodingBegin = before;
      out_->encodingEnd = position_;
      out_->encoding = value;
      before = position_;
    } else if (failed_) {
      // An absent encoding is fine; only failed_ tells it from a malformed one.
      return false;
    }
    if (Pseudo("standalone", &value)) {
      if (value != "yes" && value != "no") return Fail(L"standalone must be yes or no", before);
    } else if (failed_) {
      return false;
    }
    SkipSpace();
    if (!Take("?>")) return Fail(L"the XML declaration is not closed by ?>");
    out_->end = position_;
    return true;
  }

 private:
  // S name S? = S? quoted value. False, with nothing consumed, when the name
  // does not follow; false with failed_ set when it does but is cut short.
  bool Pseudo(const char* name, std::string* value) {
    const size_t start = position_;
    if (!SkipSpace() || !Take(name)) {
      // Gives back the white space too, since the next name tried needs it in front.
      position_ = start;
      return false;
    }
    SkipSpace();
    // Take matches a prefix, so a longer name such as "encodings" fails here instead of counting
    // as absent.
    if (!Take("=")) return Fail(L"'=' expected in the XML declaration");
    SkipSpace();
    if (position_ >= size_ || (text_[position_] != '"' && text_[position_] != '\'')) {
      return Fail(L"a quoted value expected in the XML declaration");
    }
    const char quote = text_[position_++];
    const size_t valueStart = position_;
    while (position_ < size_ && text_[position_] != quote && text_[position_] != '<') ++position_;
    // Stopping at '<' keeps a missing quote from pairing with one further on in the document.
    if (position_ >= size_ || text_[position_] != quote) return Fail(L"a value in the XML declaration is not closed");
    value->assign(text_ + valueStart, position_ - valueStart);
    ++position_;
    return true;
  }

  static bool IsEncodingName(const std::string& name) {
    if (name.empty() || !IsLetter(name[0])) return false;
    for (char c : name) {
      if (!IsLetter(c) && !IsDigit(c) && c != '.' && c != '_' && c != '-') return false;
    }
    return true;
  }

  bool SkipSpace() {
    const size_t start = position_;
    while (position_ < size_ && IsSpace(text_[position_])) ++position_;
    return position_ > start;
  }

  bool Take(const char* literal) {
    const size_t length = std::strlen(literal);
    // The subtraction cannot wrap: position_ never passes size_.
    if (size_ - position_ < length || std::memcmp(text_ + position_, literal, length) != 0) return false;
    position_ += length;
    return true;
  }

  bool Fail(const wchar_t* why) { return Fail(why, position_); }
  bool Fail(const wchar_t* why, size_t at) {
    failed_ = true;
    out_->errorAt = at;
    out_->error = why;
    return false;
  }

  const char* text_;
  size_t size_;
  XmlDeclaration* out_;
  size_t position_ = 0;
  bool failed_ = false;
};

}  // namespace

bool ParseXmlDeclaration(const char* text, size_t size, XmlDeclaration* declaration) {
  *declaration = XmlDeclaration();
  // The sixth byte must be white space, so <?xml-stylesheet is not taken for a declaration.
  if (size < 6 || std::memcmp(text, "<?xml", 5) != 0 || !IsSpace(text[5])) return true;
  declaration->present = true;
  return DeclarationReader(text, size, declaration).Read();
}
