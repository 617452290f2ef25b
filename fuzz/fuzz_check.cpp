/*
 * Ends the process with a message when a property fails, and hands out the input as decoded text
 * or as fields taken byte by byte.
 */
#include "fuzz/fuzz_check.h"

#include <cstdio>
#include <cstdlib>

#include "platform/common/text_decode.h"

void FuzzCheckFailed(const char* condition, const char* file, int line) {
  fprintf(stderr, "fuzz property failed: %s (%s:%d)\n", condition, file, line);
  fflush(stderr);
  abort();
}

std::wstring FuzzText(const uint8_t* data, size_t size) { return DecodeText(data, size); }

uint8_t FuzzFields::Byte() { return used_ < size_ ? data_[used_++] : 0; }

int32_t FuzzFields::Int32() {
  uint32_t value = 0;
  // The first byte is the lowest: with only 01 02 left, the value is 513.
  for (int shift = 0; shift < 32; shift += 8) value |= uint32_t(Byte()) << shift;
  return static_cast<int32_t>(value);
}

bool IsPartOf(const std::wstring& part, const std::wstring& text) {
  return text.find(part) != std::wstring::npos;
}
