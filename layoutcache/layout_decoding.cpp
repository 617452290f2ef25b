/*
 * Rewrites a layout file's bytes as UTF-8 in place, choosing a path from the first bytes. Without
 * a UTF-16 mark the XML declaration is parsed first, straight from the raw bytes, and the encoding
 * it names decides how the rest is read. With a UTF-16 mark the order is reversed: the text is
 * decoded first, because the declaration can only be parsed as ASCII, and its encoding name is
 * then compared with the mark. Both paths end by blanking that name, and every refusal gets its
 * line and column from text and a byte offset into it.
 */
#include "layoutcache/layout_decoding.h"

#include <cstdint>
#include <cstring>
#include <utility>

#include "layoutcache/code_pages.h"
#include "layoutcache/layout_text.h"
#include "platform/common/text_decode.h"
#include "layoutcache/xml_declaration.h"
#include "platform/common/wide_text.h"

namespace {

enum class Family { kUtf8, kUtf16, kCodePage, kUnknown };

// codePage is set only when family is kCodePage; DecodeAsciiBased dereferences it on that
// condition alone.
struct Encoding {
  Family family = Family::kUtf8;
  const CodePage* codePage = nullptr;
};

// Only name is folded to upper case, so wanted must be given in upper case or its letters never
// match.
bool SameIgnoringCase(const std::string& name, const char* wanted) {
  if (name.size() != std::strlen(wanted)) return false;
  for (size_t i = 0; i < name.size(); ++i) {
    char c = name[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != wanted[i]) return false;
  }
  return true;
}

// An empty name yields UTF-8, so a caller to whom a missing name means something else must test
// for it first, as DecodeUtf16 does.
Encoding EncodingNamed(const std::string& name) {
  Encoding encoding;
  if (name.empty() || SameIgnoringCase(name, "UTF-8")) return encoding;
  if (SameIgnoringCase(name, "UTF-16")) {
    encoding.family = Family::kUtf16;
    return encoding;
  }
  encoding.codePage = FindCodePage(name.data(), name.size());
  encoding.family = encoding.codePage != nullptr ? Family::kCodePage : Family::kUnknown;
  return encoding;
}

// XML's Char production, for the characters decoding can produce.
bool IsXmlCharacter(uint32_t c) {
  if (c < 0x20) return c == 0x09 || c == 0x0A || c == 0x0D;
  // Surrogates are not tested here, since the UTF-8 and UTF-16 paths refuse them before they ask.
  return c != 0xFFFE && c != 0xFFFF;
}

constexpr bool kLittleEndian = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;

// How many of the eight bytes of w, from the first in memory, are printable
// ASCII (0x20..0x7F). A byte below 0x20 borrows in the subtraction and sets
// its high bit; a borrow may also flag bytes above it, never the lowest
// flagged byte, so the run up to that byte is exact.
size_t PrintableAsciiRun(uint64_t w) {
  const uint64_t high = 0x8080808080808080ull;
  // For the bytes 41 42 0A, the 0A minus 20 borrows and sets bit 23, the lowest flag; 23 / 8 gives
  // a run of 2. Bytes from 0x80 up are masked out here and flagged by the next line.
  const uint64_t below = (w - 0x2020202020202020ull) & ~w & high;
  const uint64_t flagged = (w & high) | below;
  if (flagged == 0) return 8;
  // On a big-endian machine the first byte in memory is the highest, where borrows arrive, so no
  // run can be trusted; 0 sends the caller to its byte-by-byte test.
  if (!kLittleEndian) return 0;
  return static_cast<size_t>(__builtin_ctzll(flagged)) / 8;
}

std::wstring CharacterText(uint32_t c) {
  wchar_t text[48];
  FormatText(text, 48, L"character U+%04X is not allowed in XML", static_cast<unsigned>(c));
  return text;
}

std::wstring Widen(const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); }

class Decoder {
 public:
  Decoder(std::string* text, XmlRefusal* refusal) : text_(text), refusal_(refusal) {}

  bool Decode() {
    const std::string& bytes = *text_;
    // A byte the file lacks reads as 0, so the tests below also compare the size; otherwise a
    // one-byte file would pass for unmarked UTF-16.
    const unsigned char b0 = bytes.size() > 0 ? bytes[0] : 0;
    const unsigned char b1 = bytes.size() > 1 ? bytes[1] : 0;
    if (bytes.size() >= 3 && b0 == 0xEF && b1 == 0xBB && static_cast<unsigned char>(bytes[2]) == 0xBF) {
      // The mark goes before parsing, so that the declaration stands at offset 0 and reported
      // columns do not count the mark.
      text_->erase(0, 3);
      return DecodeAsciiBased(/*markedUtf8=*/true);
    }
    if (bytes.size() >= 2 && ((b0 == 0xFF && b1 == 0xFE) || (b0 == 0xFE && b1 == 0xFF))) {
      return DecodeUtf16(b0 == 0xFE);
    }
    // A '<' in UTF-16 is 3C 00 or 00 3C, so a zero among the first two bytes shows UTF-16 without
    // a mark.
    if (bytes.size() >= 2 && (b0 == 0 || b1 == 0)) {
      return Fail(XmlRefusalKind::kEncoding, std::string(), 0,
                  L"a file in UTF-16 must start with its byte-order mark");
    }
    return DecodeAsciiBased(/*markedUtf8=*/false);
  }

 private:
  // The declaration can be parsed before decoding because bytes below 0x80 mean the same in UTF-8
  // and in DecodeCodePage.
  bool DecodeAsciiBased(bool markedUtf8) {
    XmlDeclaration declaration;
    if (!ParseXmlDeclaration(text_->data(), text_->size(), &declaration)) {
      return FailInText(XmlRefusalKind::kNotWellFormed, declaration.errorAt, declaration.error);
    }
    const Encoding encoding = EncodingNamed(declaration.encoding);
    if (encoding.family == Family::kUnknown) {
      return FailInText(XmlRefusalKind::kEncoding, declaration.encodingBegin,
                        L"the encoding \"" + Widen(declaration.encoding) + L"\" is not one the layout is read in");
    }
    if (encoding.family == Family::kUtf16) {
      return FailInText(XmlRefusalKind::kEncoding, declaration.encodingBegin,
                        L"a file in UTF-16 must start with its byte-order mark");
    }
    if (markedUtf8 && encoding.family != Family::kUtf8) {
      return FailInText(XmlRefusalKind::kEncoding, declaration.encodingBegin,
                        L"the byte-order mark says UTF-8, the declaration \"" + Widen(declaration.encoding) + L"\"");
    }
    const bool decoded = encoding.family == Family::kUtf8 ? CheckUtf8() : DecodeCodePage(*encoding.codePage);
    if (!decoded) return false;
    // The offsets were taken before decoding; they still fit as long as only ASCII precedes them,
    // since each such byte decodes to one byte.
    BlankEncoding(declaration);
    return true;
  }

  // Checks UTF-8 in place.
  bool CheckUtf8() {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text_->data());
    const size_t size = text_->size();
    size_t i = 0;
    while (i < size) {
      uint64_t word;
      if (size - i >= 8) {
        // memcpy because p + i need not be aligned for a 64-bit read.
        std::memcpy(&word, p + i, 8);
        const size_t run = PrintableAsciiRun(word);
        i += run;
        if (run == 8) continue;
      }
      const unsigned char c = p[i];
      // Reached for the last bytes, fewer than eight, and where PrintableAsciiRun gave 0 for lack
      // of a usable order.
      if (c >= 0x20 && c < 0x80) {
        ++i;
        continue;
      }
      if (c < 0x80) {
        if (!IsXmlCharacter(c)) return FailInText(XmlRefusalKind::kNotWellFormed, i, CharacterText(c));
        ++i;
        continue;
      }
      uint32_t code = 0;
      const size_t length = Utf8SequenceAt(p + i, size - i, &code);
      if (length == 0) return FailInText(XmlRefusalKind::kEncoding, i, L"bytes that are not UTF-8");
      if (!IsXmlCharacter(code)) return FailInText(XmlRefusalKind::kNotWellFormed, i, CharacterText(code));
      i += length;
    }
    return true;
  }

  // The length of the well-formed UTF-8 sequence at p (0 when there is none)
  // and its code point.
  static size_t Utf8SequenceAt(const unsigned char* p, size_t available, uint32_t* code) {
    const unsigned char c = p[0];
    size_t length = 0;
    uint32_t minimum = 0;
    // C0 and C1 could only begin overlong forms, and F5 and above only code points past 10FFFF, so
    // none of them starts a sequence.
    if (c >= 0xC2 && c <= 0xDF) {
      length = 2;
      minimum = 0x80;
      *code = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      length = 3;
      minimum = 0x800;
      *code = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      length = 4;
      minimum = 0x10000;
      *code = c & 0x07;
    } else {
      return 0;
    }
    if (available < length) return 0;
    for (size_t k = 1; k < length; ++k) {
      if ((p[k] & 0xC0) != 0x80) return 0;
      *code = (*code << 6) | (p[k] & 0x3F);
    }
    // The minimum refuses overlong forms: E0 80 AF yields 0x2F, below 0x800. ED A0 80 yields the
    // surrogate D800, and F4 90 80 80 yields 0x110000, past the last code point.
    if (*code < minimum || *code > 0x10FFFF || (*code >= 0xD800 && *code <= 0xDFFF)) return 0;
    return length;
  }

  // Builds the result apart from text_, so a refusal can be placed by the characters decoded so
  // far.
  bool DecodeCodePage(const CodePage& page) {
    std::string out;
    out.reserve(text_->size() + text_->size() / 4);
    for (const char byte : *text_) {
      const unsigned char c = static_cast<unsigned char>(byte);
      const uint32_t code = c < 0x80 ? c : page.high[c - 0x80];
      // A 0 in the table marks a byte without a character. A real NUL byte passes this test and is
      // refused below as not well-formed instead.
      if (code == 0 && c != 0) {
        // The message takes 30 characters and its terminator, so the page name is appended
        // afterwards rather than formatted into this buffer.
        wchar_t why[32];
        FormatText(why, 32, L"byte 0x%02X has no character in ", static_cast<unsigned>(c));
        return Fail(XmlRefusalKind::kEncoding, out, out.size(), why + Widen(page.name));
      }
      if (!IsXmlCharacter(code)) return Fail(XmlRefusalKind::kNotWellFormed, out, out.size(), CharacterText(code));
      AppendUtf8(out, code);
    }
    text_->swap(out);
    return true;
  }

  bool DecodeUtf16(bool bigEndian) {
    const std::string& bytes = *text_;
    std::string out;
    out.reserve(bytes.size());
    // An even size also guarantees that unitAt can read the second byte of each unit.
    if (bytes.size() % 2 != 0) {
      return Fail(XmlRefusalKind::kEncoding, out, 0, L"a file in UTF-16 with an odd number of bytes");
    }
    auto unitAt = [&](size_t i) -> uint32_t {
      const unsigned char a = bytes[i];
      const unsigned char b = bytes[i + 1];
      return bigEndian ? (a << 8) | b : (b << 8) | a;
    };
    // Starts behind the two-byte mark, which therefore never reaches the output.
    for (size_t i = 2; i < bytes.size(); i += 2) {
      uint32_t code = unitAt(i);
      if (code >= 0xD800 && code <= 0xDBFF && i + 3 < bytes.size()) {
        const uint32_t low = unitAt(i + 2);
        if (low >= 0xDC00 && low <= 0xDFFF) {
          // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The extra step skips the low
          // unit.
          code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
          i += 2;
        }
      }
      // Catches a high surrogate without its low one, including at the end of the file, and a low
      // one standing first; joined pairs are already above this range.
      if (code >= 0xD800 && code <= 0xDFFF) {
        return Fail(XmlRefusalKind::kEncoding, out, out.size(), L"a lone UTF-16 surrogate");
      }
      if (!IsXmlCharacter(code)) return Fail(XmlRefusalKind::kNotWellFormed, out, out.size(), CharacterText(code));
      AppendUtf8(out, code);
    }
    text_->swap(out);
    XmlDeclaration declaration;
    if (!ParseXmlDeclaration(text_->data(), text_->size(), &declaration)) {
      return FailInText(XmlRefusalKind::kNotWellFormed, declaration.errorAt, declaration.error);
    }
    // No name is accepted here; the emptiness test is needed because EncodingNamed would answer
    // UTF-8.
    if (!declaration.encoding.empty() && EncodingNamed(declaration.encoding).family != Family::kUtf16) {
      return FailInText(XmlRefusalKind::kEncoding, declaration.encodingBegin,
                        L"the byte-order mark says UTF-16, the declaration \"" + Widen(declaration.encoding) + L"\"");
    }
    BlankEncoding(declaration);
    return true;
  }

  // Overwrites with spaces instead of erasing, so later offsets, lines and columns stay the same.
  void BlankEncoding(const XmlDeclaration& declaration) {
    for (size_t i = declaration.encodingBegin; i < declaration.encodingEnd; ++i) (*text_)[i] = ' ';
  }

  // For offsets into *text_; while output is still being built, Fail takes that output instead.
  bool FailInText(XmlRefusalKind kind, size_t offset, std::wstring why) {
    return Fail(kind, *text_, offset, std::move(why));
  }
  bool Fail(XmlRefusalKind kind, const std::string& decoded, size_t offset, std::wstring why) {
    *refusal_ = RefusalAt(kind, decoded, offset, std::move(why));
    return false;
  }

  std::string* text_;
  XmlRefusal* refusal_;
};

}  // namespace

// After a refusal text may already have lost its mark or been decoded, so callers must not use it
// as the original bytes.
bool DecodeLayoutBytes(std::string* text, XmlRefusal* refusal) {
  return Decoder(text, refusal).Decode();
}
