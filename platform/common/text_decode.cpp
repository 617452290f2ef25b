/*
 * Turns file bytes into UTF-16 units, and such units back into UTF-8. ReadDeviceTextFile loads the
 * bytes and passes them to DecodeText, where DecodeTextInto picks the decoder: by byte-order mark,
 * else strict UTF-8, else Windows-1252. NextUtf8 is the one judge of well-formed sequences; the
 * strict decoder gives up at its first refusal, while DecodeUtf8 puts in U+FFFD and goes on. The
 * decoders that write into a caller's buffer check no capacity and rely on a byte giving at most
 * one unit.
 */
#include "platform/common/text_decode.h"

#include "platform/device_files.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr wchar_t kReplacement = 0xFFFD;

// Windows-1252 at 0x80-0x9F. The five unassigned bytes map to the control
// characters of the same number, as Windows' own conversion does.
const wchar_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Splits a value past U+FFFF into a surrogate pair: U+1F600 leaves 0xF600, whose top bits give
// D83D and whose low ten bits give DE00.
void AppendCodePoint(std::wstring& out, uint32_t cp) {
  if (cp >= 0x10000) {
    cp -= 0x10000;
    out.push_back(wchar_t(0xD800 + (cp >> 10)));
    out.push_back(wchar_t(0xDC00 + (cp & 0x3FF)));
  } else {
    out.push_back(wchar_t(cp));
  }
}

// Reads one well-formed UTF-8 sequence at bytes[*pos]; false (pos unchanged)
// for an ill-formed one: overlong forms, surrogates and values past U+10FFFF
// are refused.
bool NextUtf8(const unsigned char* bytes, size_t size, size_t* pos, uint32_t* cp) {
  // *pos must be below size: the lead byte is read unchecked, and the length test further down
  // subtracts from size.
  size_t i = *pos;
  unsigned char lead = bytes[i];
  if (lead < 0x80) {
    *cp = lead;
    *pos = i + 1;
    return true;
  }
  size_t extra;
  uint32_t value, minimum;
  // C0 and C1 could only start overlong forms, so two-byte leads begin at C2; F5 and up would pass
  // U+10FFFF.
  if (lead >= 0xC2 && lead <= 0xDF) {
    extra = 1, value = lead & 0x1F, minimum = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    extra = 2, value = lead & 0x0F, minimum = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    extra = 3, value = lead & 0x07, minimum = 0x10000;
  } else {
    return false;
  }
  if (size - i - 1 < extra) return false;
  for (size_t k = 1; k <= extra; ++k) {
    unsigned char next = bytes[i + k];
    if ((next & 0xC0) != 0x80) return false;
    value = (value << 6) | (next & 0x3F);
  }
  // Catches what the lead alone can't: E0 80 80 gives 0, below 0x800, and ED A0 80 gives the
  // surrogate D800.
  if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return false;
  *cp = value;
  *pos = i + 1 + extra;
  return true;
}

size_t DecodeUtf16Into(const unsigned char* bytes, size_t size, bool bigEndian, wchar_t* out) {
  wchar_t* start = out;
  for (size_t i = 0; i + 1 < size; i += 2) {
    unsigned first = bytes[i], second = bytes[i + 1];
    *out++ = wchar_t(bigEndian ? (first << 8 | second) : (second << 8 | first));
  }
  if (size % 2 != 0) *out++ = kReplacement;  // a dangling half unit
  return size_t(out - start);
}

size_t DecodeCp1252Into(const unsigned char* bytes, size_t size, wchar_t* out) {
  for (size_t i = 0; i < size; ++i) {
    unsigned char b = bytes[i];
    // Outside 0x80-0x9F, a Windows-1252 byte has the number of its Unicode character.
    out[i] = (b >= 0x80 && b <= 0x9F) ? kCp1252High[b - 0x80] : wchar_t(b);
  }
  return size;
}

// Decodes bytes as UTF-8 in one pass; false at the first ill-formed sequence
// (the text is then not UTF-8 at all). Runs of ASCII go eight bytes at a time.
// Widens the run of ASCII bytes at the start of bytes (whole blocks of 16
// only) into out; returns how many bytes it took. Text files are mostly
// ASCII, and this is most of the time a text file's reading takes.
size_t WidenAsciiBlocks(const unsigned char* bytes, size_t size, wchar_t* out) {
  size_t pos = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  for (; size - pos >= 16; pos += 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + pos));
    // The mask has a bit for each byte of 0x80 or more; one such byte leaves the whole block to
    // the caller.
    if (_mm_movemask_epi8(block) != 0) break;
    const __m128i low = _mm_unpacklo_epi8(block, zero);
    const __m128i high = _mm_unpackhi_epi8(block, zero);
    // Interleaving with zero has made 16-bit units; a four-byte wchar_t needs a second widening,
    // and so four stores instead of two.
    if (sizeof(wchar_t) == 2) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + pos), low);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + pos + 8), high);
    } else {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + pos), _mm_unpacklo_epi16(low, zero));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + pos + 4), _mm_unpackhi_epi16(low, zero));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + pos + 8), _mm_unpacklo_epi16(high, zero));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + pos + 12), _mm_unpackhi_epi16(high, zero));
    }
  }
#else
  (void)bytes, (void)size, (void)out;
#endif
  return pos;
}

// On false, out may already hold units and *written is unset; DecodeTextInto then decodes again
// from the first byte over the same buffer.
bool DecodeValidUtf8Into(const unsigned char* bytes, size_t size, wchar_t* out, size_t* written) {
  wchar_t* start = out;
  size_t pos = 0;
  while (pos < size) {
    const size_t widened = WidenAsciiBlocks(bytes + pos, size - pos, out);
    pos += widened;
    out += widened;
    // Takes the eight-byte ASCII runs that the 16-byte blocks leave, or all such runs in builds
    // without SSE2.
    while (size - pos >= 8) {
      uint64_t word;
      // Copied, since bytes + pos may not be aligned for a 64-bit read.
      memcpy(&word, bytes + pos, 8);
      if ((word & 0x8080808080808080ull) != 0) break;
      const unsigned char* eight = bytes + pos;  // written out: compilers keep a loop here
      out[0] = eight[0], out[1] = eight[1], out[2] = eight[2], out[3] = eight[3];
      out[4] = eight[4], out[5] = eight[5], out[6] = eight[6], out[7] = eight[7];
      out += 8;
      pos += 8;
    }
    if (pos == size) break;
    if (bytes[pos] < 0x80) {
      *out++ = wchar_t(bytes[pos++]);
      continue;
    }
    uint32_t cp;
    if (!NextUtf8(bytes, size, &pos, &cp)) return false;
    // Two units, but from four bytes, so out still can't outrun the input.
    if (cp >= 0x10000) {
      cp -= 0x10000;
      *out++ = wchar_t(0xD800 + (cp >> 10));
      *out++ = wchar_t(0xDC00 + (cp & 0x3FF));
    } else {
      *out++ = wchar_t(cp);
    }
  }
  *written = size_t(out - start);
  return true;
}

}  // namespace

// Checks nothing: the caller must keep out surrogates and values past U+10FFFF. Each byte after
// the first carries six bits, so 0x20AC becomes E2 82 AC.
void AppendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out.push_back(char(cp));
  } else if (cp < 0x800) {
    out.push_back(char(0xC0 | (cp >> 6)));
    out.push_back(char(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(char(0xE0 | (cp >> 12)));
    out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(char(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(char(0xF0 | (cp >> 18)));
    out.push_back(char(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(char(0x80 | (cp & 0x3F)));
  }
}

std::wstring DecodeUtf8(const unsigned char* bytes, size_t size) {
  std::wstring out;
  // Enough for any input, as no byte gives more than one unit.
  out.reserve(size);
  for (size_t pos = 0; pos < size;) {
    uint32_t cp;
    if (NextUtf8(bytes, size, &pos, &cp)) {
      AppendCodePoint(out, cp);
    } else {
      out.push_back(kReplacement);
      // Only one byte is skipped, so a text cut off after E2 82 ends in two U+FFFD.
      ++pos;
    }
  }
  return out;
}

std::wstring DecodeUtf8(const std::string& utf8) {
  return DecodeUtf8(reinterpret_cast<const unsigned char*>(utf8.data()), utf8.size());
}

size_t DecodeTextInto(const unsigned char* bytes, size_t size, wchar_t* out) {
  if (bytes == nullptr || size == 0) return 0;
  // A mark settles the matter: ill-formed bytes after this one become U+FFFD and don't lead to
  // Windows-1252.
  if (size >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) {
    std::wstring text = DecodeUtf8(bytes + 3, size - 3);
    std::copy(text.begin(), text.end(), out);
    return text.size();
  }
  if (size >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) return DecodeUtf16Into(bytes + 2, size - 2, false, out);
  if (size >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF) return DecodeUtf16Into(bytes + 2, size - 2, true, out);
  size_t written = 0;
  if (DecodeValidUtf8Into(bytes, size, out, &written)) return written;
  return DecodeCp1252Into(bytes, size, out);
}

std::wstring DecodeText(const unsigned char* bytes, size_t size) {
  std::wstring text(size, L'\0');
  // The text starts at the largest possible length and shrinks to the units written.
  text.resize(DecodeTextInto(bytes, size, &text[0]));
  return text;
}

bool ReadDeviceFileBytes(const wchar_t* path, std::unique_ptr<unsigned char[]>* bytes, size_t* size) {
  *size = 0;
  FILE* file = OpenDeviceFile(path, "rb");
  if (file == nullptr) return false;
  // The size is only a first guess: a file may grow or shrink while read.
  size_t capacity = 0;
  // When seeking to the end fails, capacity stays 0 and the loop below grows the buffer from one
  // byte.
  if (fseek(file, 0, SEEK_END) == 0) {
    const long end = ftell(file);
    if (end > 0) capacity = size_t(end) < kMaxTextFileBytes ? size_t(end) : kMaxTextFileBytes;
    fseek(file, 0, SEEK_SET);
  }
  // The spare byte tells a full buffer from a longer file: with capacity 100, reading 101 bytes
  // means more may follow, and the capacity grows to 4296.
  bytes->reset(new unsigned char[capacity + 1]);
  for (;;) {
    *size += fread(bytes->get() + *size, 1, capacity + 1 - *size, file);
    if (*size <= capacity || capacity == kMaxTextFileBytes) break;
    // Grown since the size was taken: read on in a larger buffer.
    const size_t larger = capacity * 2 + 4096 < kMaxTextFileBytes ? capacity * 2 + 4096 : kMaxTextFileBytes;
    std::unique_ptr<unsigned char[]> more(new unsigned char[larger + 1]);
    memcpy(more.get(), bytes->get(), *size);
    bytes->swap(more);
    capacity = larger;
  }
  // At the limit the spare byte may have been filled; it isn't part of the result.
  if (*size > kMaxTextFileBytes) *size = kMaxTextFileBytes;
  fclose(file);
  return true;
}

bool ReadDeviceFileBytes(const wchar_t* path, std::string* bytes) {
  bytes->clear();
  std::unique_ptr<unsigned char[]> read;
  size_t size = 0;
  if (!ReadDeviceFileBytes(path, &read, &size)) return false;
  bytes->assign(reinterpret_cast<const char*>(read.get()), size);
  return true;
}

bool ReadDeviceTextFile(const wchar_t* path, std::wstring& text) {
  text.clear();
  std::unique_ptr<unsigned char[]> bytes;
  size_t size = 0;
  if (!ReadDeviceFileBytes(path, &bytes, &size)) return false;
  text = DecodeText(bytes.get(), size);
  return true;
}

namespace {

// Appends the ASCII run that starts text[i] as one piece; returns where it ends.
size_t AppendAsciiRun(std::string& out, const wchar_t* text, size_t i, size_t length) {
  // i may equal length, when the last unit was not ASCII; nothing is read then.
  size_t end = i;
  while (end < length && uint32_t(text[end]) < 0x80) ++end;
  if (end == i) return i;
  const size_t at = out.size();
  out.resize(at + (end - i));
  char* to = &out[at];
  for (size_t k = i; k < end; ++k) *to++ = char(text[k]);
  return end;
}

}  // namespace

void AppendEncodedUtf8(std::string& out, const wchar_t* text, size_t length) {
  if (text == nullptr) return;
  // At the top of the body text[i] is a non-ASCII unit; the step takes the ASCII run after it, so
  // the branches below see no ASCII.
  for (size_t i = AppendAsciiRun(out, text, 0, length); i < length; i = AppendAsciiRun(out, text, i + 1, length)) {
    uint32_t unit = uint32_t(text[i]);
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < length && uint32_t(text[i + 1]) >= 0xDC00 &&
        uint32_t(text[i + 1]) <= 0xDFFF) {
      // D83D DE00 gives 0x10000 + 0xF400 + 0x200, which is U+1F600.
      AppendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (uint32_t(text[i + 1]) - 0xDC00));
      ++i;
    } else if ((unit >= 0xD800 && unit <= 0xDFFF) || unit > 0x10FFFF) {
      // Also takes in values past U+10FFFF, which a four-byte wchar_t can hold.
      AppendUtf8(out, kReplacement);
    } else {
      AppendUtf8(out, unit);
    }
  }
}

std::string EncodeUtf8(const wchar_t* text, size_t length) {
  std::string out;
  out.reserve(length);
  AppendEncodedUtf8(out, text, length);
  return out;
}

// Goes by the stored size, so a zero inside the text is encoded, where the pointer form below
// stops at it.
std::string EncodeUtf8(const std::wstring& text) { return EncodeUtf8(text.data(), text.size()); }

std::string EncodeUtf8(const wchar_t* text) {
  if (text == nullptr) return std::string();
  size_t length = 0;
  while (text[length] != 0) ++length;
  return EncodeUtf8(text, length);
}

std::wstring DecodeWindows1252(const unsigned char* bytes, size_t size) {
  std::wstring text(size, L'\0');
  DecodeCp1252Into(bytes, size, &text[0]);
  return text;
}
