#include "platform/common/wide_text.h"

#include "platform/common/blanks.h"

#include <climits>
#include <cstdint>
#include <cstdarg>
#include <cwchar>
#include <vector>

#if defined(_WIN32_WCE)
#include "platform/platform.h"  // coredll's _vsnwprintf
#endif

namespace {

size_t TextLength(const wchar_t* text) {
  size_t length = 0;
  while (text[length] != 0) ++length;
  return length;
}

wchar_t RaiseAsciiLetter(wchar_t c) { return (c >= L'a' && c <= L'z') ? wchar_t(c - L'a' + L'A') : c; }

// The C libraries disagree on what swprintf does with a buffer that is too
// small; this returns the formatted length or -1, never more than count - 1.
int FormatInto(wchar_t* buffer, size_t count, const wchar_t* format, va_list args) {
#if defined(_WIN32) || defined(_WIN32_WCE)
  int written = _vsnwprintf(buffer, count, format, args);
#else
  int written = vswprintf(buffer, count, format, args);
#endif
  if (written < 0 || size_t(written) >= count) return -1;
  return written;
}

}  // namespace

void CopyText(wchar_t* dest, size_t capacity, const wchar_t* src) {
  if (dest == nullptr || capacity == 0) return;
  wchar_t* out = dest;
  if (src != nullptr) {
    // Each character is stored as it is read; the terminator ends the copy.
    for (wchar_t* const last = dest + capacity - 1; out != last && (*out = *src) != 0; ++src) ++out;
  }
  *out = 0;
}

void AppendText(wchar_t* dest, size_t capacity, const wchar_t* src) {
  if (dest == nullptr || capacity == 0) return;
  size_t used = 0;
  while (used < capacity && dest[used] != 0) ++used;
  if (used == capacity) {  // not terminated within its capacity: cut it
    dest[capacity - 1] = 0;
    return;
  }
  CopyText(dest + used, capacity - used, src);
}

size_t JoinText(wchar_t* dest, size_t capacity, std::initializer_list<const wchar_t*> texts) {
  if (dest == nullptr || capacity == 0) return 0;
  wchar_t* out = dest;
  wchar_t* const last = dest + capacity - 1;
  for (const wchar_t* text : texts) {
    if (text == nullptr) continue;
    for (; out != last && (*out = *text) != 0; ++text) ++out;
  }
  *out = 0;
  return size_t(out - dest);
}

// Formats into a scratch buffer that grows until the whole result fits (up to
// a bound), then copies what fits into dest.
namespace {

// One conversion of a format: "%", an optional "0" flag, a width, then "ls",
// "lc", "d", "u", "x", "X" or "%". Returns the letter (0 for one of other kinds) and
// moves *at past it.
wchar_t ReadConversion(const wchar_t** at, bool* zeroPad, int* width) {
  const wchar_t* p = *at + 1;
  *zeroPad = *p == L'0';
  if (*zeroPad) ++p;
  *width = 0;
  while (*p >= L'0' && *p <= L'9' && *width < 64) *width = *width * 10 + (*p++ - L'0');
  wchar_t kind = 0;
  if (p[0] == L'l' && (p[1] == L's' || p[1] == L'c')) {
    kind = p[1];
    p += 2;
  } else if (*p == L'd' || *p == L'u' || *p == L'x' || *p == L'X' || (*p == L'%' && p == *at + 1)) {
    kind = *p++;
  }
  *at = p;
  return kind;
}

bool HasOnlyDirectConversions(const wchar_t* format) {
  for (const wchar_t* p = format; *p != 0;) {
    if (*p != L'%') {
      ++p;
      continue;
    }
    bool zeroPad;
    int width;
    if (ReadConversion(&p, &zeroPad, &width) == 0) return false;
  }
  return true;
}

// Writes into a buffer of `capacity` characters, cutting what does not fit.
struct Writer {
  wchar_t* dest;
  size_t capacity;
  size_t length = 0;
  void Put(wchar_t c) {
    if (length + 1 < capacity) dest[length++] = c;
  }
};

void PutNumber(Writer& out, unsigned long long magnitude, bool negative, unsigned base, bool upper, bool zeroPad,
               int width) {
  wchar_t digits[24];
  int count = 0;
  do {
    const unsigned digit = unsigned(magnitude % base);
    digits[count++] = wchar_t(digit < 10 ? L'0' + digit : (upper ? L'A' : L'a') + digit - 10);
    magnitude /= base;
  } while (magnitude != 0);
  const int size = count + (negative ? 1 : 0);
  if (!zeroPad) for (int i = size; i < width; ++i) out.Put(L' ');
  if (negative) out.Put(L'-');
  if (zeroPad) for (int i = size; i < width; ++i) out.Put(L'0');
  while (count > 0) out.Put(digits[--count]);
}

// The formats of the system itself, without the C library's formatter.
size_t FormatDirect(wchar_t* dest, size_t capacity, const wchar_t* format, va_list args) {
  Writer out{dest, capacity};
  for (const wchar_t* p = format; *p != 0;) {
    if (*p != L'%') {
      out.Put(*p++);
      continue;
    }
    bool zeroPad;
    int width;
    const wchar_t kind = ReadConversion(&p, &zeroPad, &width);
    if (kind == L'%') {
      out.Put(L'%');
    } else if (kind == L's') {
      const wchar_t* text = va_arg(args, const wchar_t*);
      if (text == nullptr) text = L"(null)";
      size_t size = TextLength(text);
      for (size_t i = size; i < size_t(width); ++i) out.Put(L' ');
      for (; *text != 0; ++text) out.Put(*text);
    } else if (kind == L'c') {
      const wchar_t unit = wchar_t(va_arg(args, int));  // a wide character is passed as an int
      for (int i = 1; i < width; ++i) out.Put(L' ');
      out.Put(unit);
    } else if (kind == L'd') {
      const int number = va_arg(args, int);
      const long long wide = number;
      PutNumber(out, (unsigned long long)(wide < 0 ? -wide : wide), wide < 0, 10, false, zeroPad, width);
    } else {
      const unsigned number = va_arg(args, unsigned);
      PutNumber(out, number, false, kind == L'u' ? 10 : 16, kind == L'X', zeroPad, width);
    }
  }
  dest[out.length] = 0;
  return out.length;
}

}  // namespace

size_t FormatTextArgs(wchar_t* dest, size_t capacity, const wchar_t* format, va_list args) {
  if (dest == nullptr || capacity == 0) return 0;
  if (format == nullptr) {
    dest[0] = 0;
    return 0;
  }
  if (HasOnlyDirectConversions(format)) {
    va_list direct;
    va_copy(direct, args);
    const size_t length = FormatDirect(dest, capacity, format, direct);
    va_end(direct);
    return length;
  }
  const size_t limit = (capacity > 65536 ? capacity : 65536) + 1;
  std::vector<wchar_t> scratch(256, 0);
  for (;;) {
    va_list attempt;
    va_copy(attempt, args);
    int written = FormatInto(scratch.data(), scratch.size(), format, attempt);
    va_end(attempt);
    if (written >= 0) break;
    if (scratch.size() >= limit) {
      // Too long (or a format the C library rejects): keep what is there.
      scratch.back() = 0;
      break;
    }
    scratch.assign(scratch.size() * 2 < limit ? scratch.size() * 2 : limit, 0);
  }
  CopyText(dest, capacity, scratch.data());
  return TextLength(dest);
}

size_t FormatText(wchar_t* dest, size_t capacity, const wchar_t* format, ...) {
  va_list args;
  va_start(args, format);
  const size_t length = FormatTextArgs(dest, capacity, format, args);
  va_end(args);
  return length;
}

wchar_t* PutDecimal(wchar_t* out, long long number) {
  wchar_t digits[20];
  int count = 0;
  unsigned long long magnitude = number < 0 ? 0ull - static_cast<unsigned long long>(number) : number;
  do {
    digits[count++] = wchar_t(L'0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (number < 0) *out++ = L'-';
  while (count > 0) *out++ = digits[--count];
  return out;
}

std::wstring DecimalText(long long number) {
  wchar_t text[24];
  return std::wstring(text, PutDecimal(text, number));
}

long WideToLong(const wchar_t* text) {
  const wchar_t* end;
  return WideToLong(text, &end);
}

long WideToLong(const wchar_t* text, const wchar_t** end) {
  *end = text;
  if (text == nullptr) return 0;
  bool negative = false;
  if (*text < L'0' || *text > L'9') {  // most numbers start with a digit
    while (IsBlank(*text)) ++text;
    if (*text == L'+' || *text == L'-') negative = (*text++ == L'-');
    if (*text < L'0' || *text > L'9') return 0;  // no digits: *end stays at the start
  }
  long long value = 0;
  const long long bound = negative ? -(long long)INT32_MIN : (long long)INT32_MAX;
  for (; *text >= L'0' && *text <= L'9'; ++text) {
    value = value * 10 + (*text - L'0');
    if (value > bound) value = bound;  // saturate, keep reading digits
  }
  *end = text;
  return long(negative ? -value : value);
}

bool ContainsText(const wchar_t* text, const wchar_t* part) {
  if (text == nullptr) return false;
  if (part == nullptr || part[0] == 0) return true;
  for (; *text != 0; ++text) {
    size_t i = 0;
    while (part[i] != 0 && text[i] == part[i]) ++i;
    if (part[i] == 0) return true;
  }
  return false;
}

bool EqualNoCase(const wchar_t* a, const wchar_t* b) {
  if (a == nullptr) a = L"";
  if (b == nullptr) b = L"";
  for (; *a != 0 && *b != 0; ++a, ++b) {
    if (RaiseAsciiLetter(*a) != RaiseAsciiLetter(*b)) return false;
  }
  return *a == *b;
}
