// The device's text decoder: any bytes decode to UTF-16 code units, the
// UTF-8 check and the UTF-8 decoder agree, and decoded text re-encodes to
// bytes that decode to it again.
#include <cstdint>
#include <string>

#include "fuzz/fuzz_check.h"
#include "platform/common/text_decode.h"

namespace {

bool StartsWith(const uint8_t* data, size_t size, const char* mark, size_t length) {
  return size >= length && std::string(reinterpret_cast<const char*>(data), length) ==
                               std::string(mark, length);
}

bool HasByteOrderMark(const uint8_t* data, size_t size) {
  return StartsWith(data, size, "\xEF\xBB\xBF", 3) || StartsWith(data, size, "\xFF\xFE", 2) ||
         StartsWith(data, size, "\xFE\xFF", 2);
}

bool IsSurrogate(wchar_t unit) { return unit >= 0xD800 && unit <= 0xDFFF; }

// The text as UTF-8 can carry it: each surrogate that is not part of a pair
// becomes U+FFFD.
std::wstring WithoutLoneSurrogates(const std::wstring& text) {
  std::wstring out = text;
  for (size_t i = 0; i < out.size(); ++i) {
    const bool high = out[i] >= 0xD800 && out[i] <= 0xDBFF;
    if (high && i + 1 < out.size() && out[i + 1] >= 0xDC00 && out[i + 1] <= 0xDFFF) {
      ++i;
    } else if (IsSurrogate(out[i])) {
      out[i] = 0xFFFD;
    }
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::wstring decoded = DecodeText(data, size);
  for (wchar_t unit : decoded) FUZZ_CHECK(unit >= 0 && unit <= 0xFFFF);

  const std::wstring asUtf8 = DecodeUtf8(data, size);
  FUZZ_CHECK(asUtf8.size() <= size);
  const bool validUtf8 = EncodeUtf8(asUtf8) == std::string(reinterpret_cast<const char*>(data), size);
  if (!HasByteOrderMark(data, size)) {
    // Valid UTF-8 is read as UTF-8; anything else byte by byte (Windows-1252).
    if (validUtf8) FUZZ_CHECK(decoded == asUtf8);
    if (!validUtf8) {
      FUZZ_CHECK(decoded.size() == size);
      for (size_t i = 0; i < size; ++i) {
        if (data[i] < 0x80 || data[i] >= 0xA0) FUZZ_CHECK(decoded[i] == data[i]);
      }
    }
  }
  if (StartsWith(data, size, "\xFF\xFE", 2) || StartsWith(data, size, "\xFE\xFF", 2)) {
    FUZZ_CHECK(decoded.size() == (size - 2 + 1) / 2);
  }

  const std::wstring carried = WithoutLoneSurrogates(decoded);
  const std::string encoded = EncodeUtf8(decoded);
  FUZZ_CHECK(EncodeUtf8(carried) == encoded);
  const auto* bytes = reinterpret_cast<const unsigned char*>(encoded.data());
  FUZZ_CHECK(DecodeUtf8(bytes, encoded.size()) == carried);
  // Read back as a file: a leading U+FEFF now reads as the byte-order mark.
  const std::wstring again = DecodeText(bytes, encoded.size());
  const bool leadingMark = !carried.empty() && carried[0] == 0xFEFF;
  FUZZ_CHECK(again == (leadingMark ? carried.substr(1) : carried));
  return 0;
}
