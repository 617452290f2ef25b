/*
 * Load turns a file's bytes into code units and settles their form. After that Line and LineEnd
 * find places in the units, Encode puts new text into the same form, Splice swaps it in, and Bytes
 * or Save turns the whole back into bytes. The later calls rely on the form, the UTF-8 flag and
 * the byte-order mark, so Load or StartNew has to come first. Nothing reaches the disk before
 * Save.
 */
#include "tools/author/design_text.h"

#include "platform/common/text_decode.h"
#include "platform/sim/whole_file.h"

#include <cinttypes>
#include <cstdio>

namespace {

constexpr size_t kMaxEditedBytes = 16u << 20;

std::string Fnv1a(const std::string& bytes) {
  uint64_t hash = 14695981039346656037ull;
  for (unsigned char c : bytes) hash = (hash ^ c) * 1099511628211ull;
  char text[17];
  std::snprintf(text, sizeof text, "%016" PRIx64, hash);
  return text;
}

}  // namespace

std::string FileVersion(const std::string& hostPath) {
  std::string bytes;
  if (!ReadWholeFile(hostPath, &bytes, kMaxEditedBytes)) return "missing";
  return BytesVersion(bytes);
}

std::string BytesVersion(const std::string& bytes) { return std::to_string(bytes.size()) + "-" + Fnv1a(bytes); }

bool EditableText::Load(const std::string& hostPath) {
  path_ = hostPath;
  std::string bytes;
  if (!ReadWholeFile(hostPath, &bytes, kMaxEditedBytes) || bytes.size() > kMaxEditedBytes) return false;
  const auto at = [&bytes](size_t i) { return static_cast<unsigned char>(bytes[i]); };
  form_ = kBytes;
  if (bytes.size() >= 2 && at(0) == 0xFF && at(1) == 0xFE) form_ = kUtf16Le;
  if (bytes.size() >= 2 && at(0) == 0xFE && at(1) == 0xFF) form_ = kUtf16Be;
  units_.clear();
  if (form_ == kBytes) {
    bom_.clear();
    for (size_t i = 0; i < bytes.size(); ++i) units_.push_back(static_cast<wchar_t>(at(i)));
    // Bytes that decode and encode back to themselves are taken as UTF-8; otherwise Encode and
    // Decode treat the file as an 8-bit one. A UTF-8 byte-order mark is not taken off: its three
    // bytes stay as the first units.
    utf8_ = EncodeUtf8(DecodeUtf8(bytes)) == bytes;
    return true;
  }
  if (bytes.size() % 2 != 0) return false;
  bom_ = bytes.substr(0, 2);
  for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
    const unsigned lo = form_ == kUtf16Le ? at(i) : at(i + 1);
    const unsigned hi = form_ == kUtf16Le ? at(i + 1) : at(i);
    units_.push_back(static_cast<wchar_t>(lo | hi << 8));
  }
  return true;
}

bool EditableText::Line(int line, UnitRange* range) const {
  size_t begin = 0;
  for (int n = 1; n < line; ++n) {
    const size_t end = units_.find_first_of(L"\r\n", begin);
    if (end == std::wstring::npos) return false;
    begin = end + (units_[end] == L'\r' && end + 1 < units_.size() && units_[end + 1] == L'\n' ? 2 : 1);
  }
  if (line < 1 || begin > units_.size()) return false;
  const size_t end = units_.find_first_of(L"\r\n", begin);
  *range = UnitRange{begin, end == std::wstring::npos ? units_.size() : end};
  return true;
}

std::wstring EditableText::LineEnd() const {
  const size_t end = units_.find_first_of(L"\r\n");
  if (end == std::wstring::npos) return L"\r\n";
  if (units_[end] == L'\n') return L"\n";
  return end + 1 < units_.size() && units_[end + 1] == L'\n' ? L"\r\n" : L"\r";
}

bool EditableText::Encode(const std::wstring& text, std::wstring* units) const {
  units->clear();
  if (form_ != kBytes) {
    *units = text;
    return true;
  }
  if (utf8_) {
    // One unit per byte, so U+00E9 becomes the two units C3 and A9.
    for (unsigned char c : EncodeUtf8(text)) units->push_back(static_cast<wchar_t>(c));
    return true;
  }
  for (wchar_t c : text) {
    if (c >= 0x80) return false;  // Windows-1252 beyond ASCII: not worth a table of its own
    units->push_back(c);
  }
  return true;
}

std::wstring EditableText::Decode(const UnitRange& range) const {
  const std::wstring part = units_.substr(range.begin, range.end - range.begin);
  if (form_ != kBytes) return part;
  std::string bytes;
  for (wchar_t c : part) bytes.push_back(static_cast<char>(c));
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  return utf8_ ? DecodeUtf8(bytes) : DecodeWindows1252(data, bytes.size());
}

// The comparison refuses an edit whose place no longer holds what the caller saw there. An empty
// removed makes a plain insertion. Ranges found earlier that lie beyond the edit shift by the
// difference in length, so they must be found again.
bool EditableText::Splice(size_t at, const std::wstring& removed, const std::wstring& inserted) {
  if (at > units_.size() || units_.compare(at, removed.size(), removed) != 0) return false;
  units_.replace(at, removed.size(), inserted);
  return true;
}

void EditableText::StartNew(const std::string& hostPath) {
  path_ = hostPath;
  form_ = kBytes;
  utf8_ = true;
  bom_.clear();
  units_.clear();
}

bool EditableText::Save() const { return ReplaceWholeFile(path_, Bytes()); }

std::string EditableText::Bytes() const {
  std::string bytes = bom_;
  for (wchar_t c : units_) {
    const unsigned u = static_cast<unsigned>(c) & 0xFFFFu;
    if (form_ == kBytes) {
      bytes.push_back(static_cast<char>(u));
    } else if (form_ == kUtf16Le) {
      bytes.push_back(static_cast<char>(u & 0xFF));
      bytes.push_back(static_cast<char>(u >> 8));
    } else {
      bytes.push_back(static_cast<char>(u >> 8));
      bytes.push_back(static_cast<char>(u & 0xFF));
    }
  }
  return bytes;
}
