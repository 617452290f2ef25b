/*
 * Classifies wide characters by fixed ranges, and trims blanks off both ends of a byte string with
 * the same test.
 */
#include "platform/common/blanks.h"

bool IsBlank(wchar_t c) {
  const unsigned u = static_cast<unsigned>(c);
  if (u <= 0x20) return u == 0x20 || (u >= 0x09 && u <= 0x0D);
  if (u < 0xA0) return false;
  switch (u) {
    case 0x00A0: case 0x1680: case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000:
      return true;
    default:
      return u >= 0x2000 && u <= 0x200A;
  }
}

std::string TrimBlanks(const std::string& text) {
  // The bound keeps byte 0xA0, the tail of U+00E0 (C3 A0), from passing for U+00A0.
  auto blank = [](char c) { return static_cast<unsigned char>(c) < 0x80 && IsBlank(wchar_t(c)); };
  size_t begin = 0, end = text.size();
  while (begin < end && blank(text[begin])) ++begin;
  while (end > begin && blank(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}
