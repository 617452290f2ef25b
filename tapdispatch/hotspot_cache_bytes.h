// HotspotCacheColumnsHold read from a cache line's value as the file holds
// it, so that a scan of the cache passes over the lines whose columns miss
// the stylus without decoding them.
#ifndef ORVA_TAPDISPATCH_HOTSPOT_CACHE_BYTES_H
#define ORVA_TAPDISPATCH_HOTSPOT_CACHE_BYTES_H

#include "tapdispatch/tap_rules.h"

// The answer of HotspotCacheColumnsHold for the decoded value of bytes
// [begin, end), or true when a byte of 0x80 or more stands where the
// number reader passes over blanks (it may decode to one): false only when
// the columns surely miss x. Every value read whole.
bool HotspotCacheBytesColumnsHold(const unsigned char* begin, const unsigned char* end, LONG x);

// The same answer. Most lines of a scan have an x field of digits from the
// first byte, right of the stylus: its first digits already right of it are
// enough, since more digits only raise the number, and its bound
// (INT32_MAX) lies above nine digits. Inline: a scan tests every line.
inline bool HotspotCacheBytesHold(const unsigned char* begin, const unsigned char* end, LONG x) {
  if (begin == end || unsigned(*begin - '0') > 9) return HotspotCacheBytesColumnsHold(begin, end, x);
  const unsigned char* const limit = end - begin > 9 ? begin + 9 : end;
  long left = *begin - '0';
  if (x < left) return false;
  const unsigned char* at = begin + 1;
  for (unsigned digit; at < limit && (digit = unsigned(*at - '0')) <= 9; ++at) {
    left = left * 10 + long(digit);
    if (x < left) return false;
  }
  return HotspotCacheBytesColumnsHold(begin, end, x);
}

// The same as a section scan's inline test (IniTestedSectionScan). Blanks
// after the value change no answer: the number reader passes over them, or
// stops at them, and they hold no comma.
struct HotspotCacheXTest {
  LONG x;
  bool operator()(const unsigned char* begin, const unsigned char* end) const {
    return HotspotCacheBytesHold(begin, end, x);
  }
};

// The same as a section scan's test by pointer (ini_section_scan.h); context
// is the LONG x.
bool HotspotCacheBytesHoldX(const unsigned char* begin, const unsigned char* end, const void* x);

#endif
