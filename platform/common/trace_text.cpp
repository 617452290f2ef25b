/*
 * Writes trace fields: texts are escaped byte by byte into one quoted line, numbers go through
 * snprintf. The wide form encodes to UTF-8 first and shares the same escaping.
 */
#include "platform/common/trace_text.h"

#include "platform/common/text_decode.h"

#include <cstdio>

std::string TraceQuote(const std::string& utf8) {
  std::string out = "\"";
  for (unsigned char c : utf8) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        // Bytes of 0x80 and up go to the plain copy, so UTF-8 characters stay whole.
        if (c < 0x20 || c == 0x7F) {
          char hex[8];
          snprintf(hex, sizeof hex, "\\x%02x", c);
          out += hex;
        } else {
          out.push_back(char(c));
        }
    }
  }
  out += "\"";
  return out;
}

std::string TraceQuote(const wchar_t* text) {
  return TraceQuote(EncodeUtf8(text));
}

std::string TraceHex(unsigned long value) {
  char hex[24];
  snprintf(hex, sizeof hex, "0x%lx", value);
  return hex;
}
