/*
 * Tests a column against a cache value still in its file bytes, taking the first comma-separated
 * field as the left edge and the third as the width. A doubtful byte in either number makes the
 * answer true, so that no possible match is lost.
 */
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
    // With no digits, *stop stays at the start of the field, blanks and sign included.
    if (at == end || !IsDigit(*at)) return 0;
  }
  long long value = 0;
  const long long bound = negative ? -(long long)INT32_MIN : (long long)INT32_MAX;
  for (; at < end && IsDigit(*at); ++at) {
    value = value * 10 + (*at - '0');
    // Clamping at each digit keeps the next multiplication by ten within long long, however many
    // digits follow.
    if (value > bound) value = bound;
  }
  *stop = at;
  return long(negative ? -value : value);
}

const unsigned char* FindComma(const unsigned char* at, const unsigned char* end) {
  return static_cast<const unsigned char*>(memchr(at, ',', size_t(end - at)));
}

}  // namespace

// Every value, as HotspotCacheColumnsHold reads it.
bool HotspotCacheBytesColumnsHold(const unsigned char* begin, const unsigned char* end, LONG x) {
  bool unsure = false;
  const unsigned char* stop = begin;
  const LONG left = static_cast<LONG>(BytesToLong(begin, end, &stop, &unsure));
  const unsigned char* at = stop < end && *stop == ',' ? stop : FindComma(stop, end);
  // Steps over the second field: "10,20,30,40" gives left 10 and width 30, holding x from 10 to
  // 39. If a comma is missing the width is 0.
  if (at != nullptr) at = FindComma(at + 1, end);
  const LONG width = at != nullptr ? static_cast<LONG>(BytesToLong(at + 1, end, &stop, &unsure)) : 0;
  return unsure || (x >= left && x < WrapAdd(left, width));
}

bool HotspotCacheBytesHoldX(const unsigned char* begin, const unsigned char* end, const void* x) {
  return HotspotCacheBytesHold(begin, end, *static_cast<const LONG*>(x));
}
