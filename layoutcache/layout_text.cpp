/*
 * Loads a layout file in three stages, reading, decoding and checking, each run only if the one
 * before it succeeded. Failures to read carry just a kind, while the decoder's refusals are built
 * by RefusalAt, which turns a byte offset into a line and column.
 */
#include "layoutcache/layout_text.h"

#include <cstdio>
#include <cwchar>
#include <utility>

#include "layoutcache/layout_check.h"
#include "layoutcache/layout_decoding.h"
#include "platform/common/text_decode.h"
#include "platform/platform.h"

namespace {

XmlRefusal RefusalOf(XmlRefusalKind kind) {
  XmlRefusal refusal;
  refusal.kind = kind;
  return refusal;
}

// The whole file, or the reason it cannot be had.
XmlRefusalKind ReadLayoutBytes(const wchar_t* path, std::string* bytes) {
  FILE* file = OpenDeviceFile(path, "rb");
  if (file == nullptr) return XmlRefusalKind::kMissingFile;
  const long size = (fseek(file, 0, SEEK_END) == 0) ? ftell(file) : -1;
  // The negative size is ruled out before the cast, which would turn it into a huge number. The
  // limit is applied before any memory is taken for the contents.
  XmlRefusalKind kind = size < 0 || fseek(file, 0, SEEK_SET) != 0 ? XmlRefusalKind::kMissingFile
                        : static_cast<unsigned long>(size) > kMaxLayoutBytes ? XmlRefusalKind::kTooLarge
                                                                             : XmlRefusalKind::kNone;
  if (kind == XmlRefusalKind::kNone) {
    bytes->resize(static_cast<size_t>(size));
    // A short read counts as a missing file. An empty file passes, as 0 bytes are wanted and 0
    // read.
    if (fread(&(*bytes)[0], 1, bytes->size(), file) != bytes->size()) kind = XmlRefusalKind::kMissingFile;
  }
  fclose(file);
  return kind;
}

}  // namespace

bool ReadLayoutText(const wchar_t* path, std::string* text, XmlRefusal* refusal) {
  text->clear();
  if (std::wcslen(path) > kMaxLayoutPathLength) {
    *refusal = RefusalOf(XmlRefusalKind::kPathTooLong);
    return false;
  }
  const XmlRefusalKind read = ReadLayoutBytes(path, text);
  if (read != XmlRefusalKind::kNone) {
    *refusal = RefusalOf(read);
    return false;
  }
  return DecodeLayoutBytes(text, refusal) && CheckLayoutText(text, refusal);
}

XmlRefusal RefusalAt(XmlRefusalKind kind, const std::string& text, size_t offset,
                     std::wstring message) {
  XmlRefusal refusal;
  refusal.kind = kind;
  refusal.line = 1;
  refusal.column = 1;
  refusal.message = std::move(message);
  // An offset past the end reports the position just behind the last character.
  if (offset > text.size()) offset = text.size();
  for (size_t i = 0; i < offset; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '\n' || (c == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n'))) {
      ++refusal.line;
      refusal.column = 1;
    } else if (c != '\r' && (c & 0xC0) != 0x80) {
      ++refusal.column;
    }
  }
  return refusal;
}

std::wstring WideOf(const char* utf8, size_t length) {
  return DecodeUtf8(reinterpret_cast<const unsigned char*>(utf8), length);
}
