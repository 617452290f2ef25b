// HotspotCacheColumnsHold read from a cache line's value as the file holds
// it, so that a scan of the cache passes over the lines whose columns miss
// the stylus without decoding them.
#ifndef ORVA_TAPDISPATCH_HOTSPOT_CACHE_BYTES_H
#define ORVA_TAPDISPATCH_HOTSPOT_CACHE_BYTES_H

#include "tapdispatch/tap_rules.h"

// The answer of HotspotCacheColumnsHold for the decoded value of bytes
// [begin, end), or true when a byte of 0x80 or more stands where the
// number reader passes over blanks (it may decode to one): false only when
// the columns surely miss x.
bool HotspotCacheBytesHold(const unsigned char* begin, const unsigned char* end, LONG x);

// The same as a test of a section scan (ini_section_scan.h); context is the
// LONG x.
bool HotspotCacheBytesHoldX(const unsigned char* begin, const unsigned char* end, const void* x);

#endif
