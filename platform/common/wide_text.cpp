#include "platform/common/wide_text.h"

#include "platform/common/blanks.h"

#include <climits>
#include <cstdint>
#include <cstdarg>
#include <cwchar>
#include <vector>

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
#if defined(_WIN32)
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
  size_t i = 0;
  if (src != nullptr) {
    for (; i + 1 < capacity && src[i] != 0; ++i) dest[i] = src[i];
  }
  dest[i] = 0;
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

// Formats into a scratch buffer that grows until the whole result fits (up to
// a bound), then copies what fits into dest.
size_t FormatTextArgs(wchar_t* dest, size_t capacity, const wchar_t* format, va_list args) {
  if (dest == nullptr || capacity == 0) return 0;
  if (format == nullptr) {
    dest[0] = 0;
    return 0;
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

long WideToLong(const wchar_t* text) {
  const wchar_t* end;
  return WideToLong(text, &end);
}

long WideToLong(const wchar_t* text, const wchar_t** end) {
  *end = text;
  if (text == nullptr) return 0;
  const wchar_t* start = text;
  while (IsBlank(*text)) ++text;
  bool negative = false;
  if (*text == L'+' || *text == L'-') negative = (*text++ == L'-');
  long long value = 0;
  const long long bound = negative ? -(long long)INT32_MIN : (long long)INT32_MAX;
  for (; *text >= L'0' && *text <= L'9'; ++text) {
    value = value * 10 + (*text - L'0');
    if (value > bound) value = bound;  // saturate, keep reading digits
  }
  *end = text > start && text[-1] >= L'0' && text[-1] <= L'9' ? text : start;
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
