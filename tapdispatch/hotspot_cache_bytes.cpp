#include "tapdispatch/hotspot_cache_bytes.h"

#include <cstdint>
#include <cstring>

namespace {

bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }

// WideToLong over the bytes before end; *unsure when a byte of 0x80 or more
// is met where blanks are passed over.
long BytesToLong(const unsigned char* at, const unsigned char* end, const unsigned char** stop, bool* unsure) {
  *stop = at;
  bool negative = false;
  if (at == end || !IsDigit(*at)) {
    // The ASCII blanks of IsBlank.
    while (at < end && (*at == ' ' || (*at >= 0x09 && *at <= 0x0D))) ++at;
    if (at < end && *at >= 0x80) {
      *unsure = true;
      return 0;
    }
    if (at < end && (*at == '+' || *at == '-')) negative = (*at++ == '-');
    if (at == end || !IsDigit(*at)) return 0;
  }
  long long value = 0;
  const long long bound = negative ? -(long long)INT32_MIN : (long long)INT32_MAX;
  for (; at < end && IsDigit(*at); ++at) {
    value = value * 10 + (*at - '0');
    if (value > bound) value = bound;
  }
  *stop = at;
  return long(negative ? -value : value);
}

const unsigned char* FindComma(const unsigned char* at, const unsigned char* end) {
  return static_cast<const unsigned char*>(memchr(at, ',', size_t(end - at)));
}

// Every value, as HotspotCacheColumnsHold reads it.
bool ColumnsHold(const unsigned char* begin, const unsigned char* end, LONG x) {
  bool unsure = false;
  const unsigned char* stop = begin;
  const LONG left = static_cast<LONG>(BytesToLong(begin, end, &stop, &unsure));
  const unsigned char* at = stop < end && *stop == ',' ? stop : FindComma(stop, end);
  if (at != nullptr) at = FindComma(at + 1, end);
  const LONG width = at != nullptr ? static_cast<LONG>(BytesToLong(at + 1, end, &stop, &unsure)) : 0;
  return unsure || (x >= left && x < WrapAdd(left, width));
}

// Most lines of a scan: an x field of digits from the first byte, right of
// the stylus. Its first digits already right of it are enough: more digits
// only raise the number, and its bound (INT32_MAX) lies above nine digits.
// Taken inline by both callers: a scan's test calls it for every line.
inline bool BytesHold(const unsigned char* begin, const unsigned char* end, LONG x) {
  if (begin == end || unsigned(*begin - '0') > 9) return ColumnsHold(begin, end, x);
  const unsigned char* const limit = end - begin > 9 ? begin + 9 : end;
  long left = *begin - '0';
  if (x < left) return false;
  const unsigned char* at = begin + 1;
  for (unsigned digit; at < limit && (digit = unsigned(*at - '0')) <= 9; ++at) {
    left = left * 10 + long(digit);
    if (x < left) return false;
  }
  return ColumnsHold(begin, end, x);
}

}  // namespace

bool HotspotCacheBytesHold(const unsigned char* begin, const unsigned char* end, LONG x) {
  return BytesHold(begin, end, x);
}

bool HotspotCacheBytesHoldX(const unsigned char* begin, const unsigned char* end, const void* x) {
  return BytesHold(begin, end, *static_cast<const LONG*>(x));
}
