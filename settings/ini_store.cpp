// In-memory INI documents: parsing, lookups and the shared cursor.
#include "settings/ini_store.h"

#include "platform/common/text_decode.h"
#include "platform/common/wide_text.h"

#include <cstring>
#include <cwchar>

namespace {

// Characters removed from both ends of every line piece.
bool IsTrimmed(wchar_t c) {
  return c == L' ' || c == L'\r' || c == L'\n' || c == L'\t' || c == L'\f';
}

bool IsEmpty(const wchar_t* text) { return text == nullptr || text[0] == L'\0'; }

const wchar_t* OrEmpty(const wchar_t* text) { return text != nullptr ? text : L""; }

wchar_t Upper(wchar_t c) { return (c >= L'a' && c <= L'z') ? wchar_t(c - L'a' + L'A') : c; }

// Names of equal length, equal after raising a-z to A-Z.
bool SameName(const IniText& stored, const wchar_t* name, size_t size) {
  if (stored.size() != size) return false;
  const wchar_t* text = stored.data();
  if (text == name) return true;
  for (size_t i = 0; i < size; ++i) {
    if (text[i] != name[i] && Upper(text[i]) != Upper(name[i])) return false;
  }
  return true;
}

}  // namespace

size_t IniText::find(wchar_t c, size_t from) const {
  if (from >= size_) return npos;
  const wchar_t* at = wmemchr(text_ + from, c, size_ - from);
  return at != nullptr ? size_t(at - text_) : npos;
}

bool operator==(const IniText& a, const IniText& b) {
  return a.size() == b.size() && wmemcmp(a.data(), b.data(), a.size()) == 0;
}

bool operator==(const IniText& a, const wchar_t* b) {
  b = OrEmpty(b);
  return a.size() == wcslen(b) && wmemcmp(a.data(), b, a.size()) == 0;
}

bool operator==(const IniText& a, const std::wstring& b) {
  return a.size() == b.size() && wmemcmp(a.data(), b.data(), a.size()) == 0;
}

std::wstring StripBrackets(const std::wstring& text) {
  size_t first = 0;
  size_t last = text.size();
  while (last > first && (text[last - 1] == L'[' || text[last - 1] == L']')) --last;
  while (first < last && (text[first] == L'[' || text[first] == L']')) ++first;
  return text.substr(first, last - first);
}

// ---- IniStore ---------------------------------------------------------------

void IniStore::ForgetPosition() {
  cursor_ = kNoCursor;
  current_ = nullptr;
  walkedSection_ = nullptr;
}

void IniStore::Clear() {
  entries_.clear();
  fileText_.reset();
  keptTexts_.clear();
  ForgetPosition();
}

IniText IniStore::Keep(const wchar_t* text, size_t size) {
  std::unique_ptr<wchar_t[]> copy(new wchar_t[size + 1]);
  wmemcpy(copy.get(), text, size);
  copy[size] = L'\0';
  keptTexts_.push_back(std::move(copy));
  return IniText(keptTexts_.back().get(), size);
}

void IniStore::AddEntry(const wchar_t* key, const wchar_t* value, const wchar_t* section) {
  key = OrEmpty(key);
  value = OrEmpty(value);
  const IniText keptKey = Keep(key, wcslen(key));
  const IniText keptSection = IsEmpty(section) ? keptKey : Keep(section, wcslen(section));
  entries_.push_back(IniEntry{keptSection, keptKey, Keep(value, wcslen(value))});
  ForgetPosition();
}

const IniEntry* IniStore::Find(const wchar_t* section, size_t sectionSize, const wchar_t* key,
                               size_t keySize) {
  for (cursor_ = 0; cursor_ < entries_.size(); ++cursor_) {
    const IniEntry& entry = entries_[cursor_];
    if (SameName(entry.section, section, sectionSize) &&
        (keySize == 0 || SameName(entry.key, key, keySize))) {
      return &entry;
    }
  }
  return nullptr;
}

const IniEntry* IniStore::FindEntry(const wchar_t* section, const wchar_t* key) {
  if (IsEmpty(section) || entries_.empty()) return nullptr;
  return Find(section, wcslen(section), OrEmpty(key), wcslen(OrEmpty(key)));
}

void IniStore::SetValue(const wchar_t* key, const wchar_t* value, const wchar_t* section) {
  const IniEntry* found = FindEntry(section, key);
  if (found == nullptr) {
    AddEntry(key, value, section);
    return;
  }
  value = OrEmpty(value);
  entries_[cursor_].value = Keep(value, wcslen(value));
  ForgetPosition();
}

// ---- IniFile: parsing -------------------------------------------------------

bool IniFile::Load(const wchar_t* path) {
  Clear();
  CopyText(filePath_, kIniPath, path);
  std::unique_ptr<unsigned char[]> bytes;
  size_t size = 0;
  if (!ReadDeviceFileBytes(filePath_, &bytes, &size)) return false;
  fileText_.reset(new wchar_t[size + 1]);
  ParseFileText(DecodeTextInto(bytes.get(), size, fileText_.get()));
  return true;
}

void IniFile::LoadText(const std::wstring& text) {
  Clear();
  fileText_.reset(new wchar_t[text.size() + 1]);
  wmemcpy(fileText_.get(), text.data(), text.size());
  ParseFileText(text.size());
}

// Cuts the text into pieces of at most kIniLinePiece characters, each up to
// and including the next line feed, and parses each where it lies: a piece's
// texts are terminated in place wherever the slot after them is still the
// piece's own (the text's end has one spare slot).
void IniFile::ParseFileText(size_t size) {
  wchar_t* const text = fileText_.get();
  wchar_t* const end = text + size;
  *end = L'\0';
  // Most lines are longer than this, so the entries rarely grow past it.
  entries_.reserve(size / 16 + 4);
  IniText section;
  // A NUL ends the piece's text, as it would in the C text it is read into;
  // most files hold none, and their pieces need no search for one.
  const bool hasNul = wmemchr(text, L'\0', size) != nullptr;
  int line = 1;  // the pieces of one long line share its number
  for (wchar_t* begin = text; begin < end;) {
    const size_t room = size_t(end - begin) < kIniLinePiece ? size_t(end - begin) : kIniLinePiece;
    wchar_t* newline = wmemchr(begin, L'\n', room);
    wchar_t* const pieceEnd = newline != nullptr ? newline + 1 : begin + room;
    wchar_t* textEnd = hasNul ? wmemchr(begin, L'\0', size_t(pieceEnd - begin)) : nullptr;
    if (textEnd == nullptr) textEnd = pieceEnd;
    ParsePiece(begin, textEnd, pieceEnd == end ? end + 1 : pieceEnd, section, line);
    if (newline != nullptr) ++line;
    begin = pieceEnd;
  }
}

// One piece of a line: trimmed, then a comment, a section header or a key
// line. Terminators may be written before writableEnd.
void IniFile::ParsePiece(wchar_t* begin, wchar_t* end, wchar_t* writableEnd, IniText& section, int line) {
  while (end > begin && IsTrimmed(end[-1])) --end;
  while (begin < end && IsTrimmed(*begin)) ++begin;
  if (begin == end || *begin == L';') return;
  auto cut = [this, writableEnd](wchar_t* first, wchar_t* last) {
    if (last < writableEnd) {
      *last = L'\0';
      return IniText(first, size_t(last - first));
    }
    return Keep(first, size_t(last - first));  // the slot after it is the next piece's
  };
  if (*begin == L'[') {
    while (end > begin && (end[-1] == L'[' || end[-1] == L']')) --end;
    while (begin < end && (*begin == L'[' || *begin == L']')) ++begin;
    section = cut(begin, end);
    return;
  }
  while (begin < end && *begin == L'=') ++begin;
  if (begin == end) return;
  wchar_t* equals = wmemchr(begin, L'=', size_t(end - begin));
  if (equals == nullptr || equals + 1 == end) return;
  *equals = L'\0';
  const IniText key(begin, size_t(equals - begin));
  const IniText value = cut(equals + 1, end);
  entries_.push_back(IniEntry{section.empty() ? key : section, key, value, line});
}

// ---- IniFile: lookups and iteration -----------------------------------------

const wchar_t* IniFile::GetString(const wchar_t* section, const wchar_t* key,
                                  const wchar_t* defaultText) {
  current_ = FindEntry(section, key);
  const wchar_t* answer = current_ != nullptr ? current_->value.c_str() : defaultText;
  // A caller may hand back the previous result as its default.
  if (answer != textResult_) CopyText(textResult_, kIniTextResult, answer);
  return textResult_;
}

int32_t IniFile::GetInt(const wchar_t* section, const wchar_t* key, int32_t defaultNumber) {
  current_ = FindEntry(section, key);
  if (current_ == nullptr) return defaultNumber;
  return static_cast<int32_t>(WideToLong(current_->value.c_str()));
}

bool IniFile::HasEntry(const wchar_t* section, const wchar_t* key) {
  current_ = FindEntry(section, key);
  return current_ != nullptr;
}

bool IniFile::SelectSection(const wchar_t* section) {
  if (IsEmpty(section) || entries_.empty()) {
    current_ = nullptr;
    return false;
  }
  selectedSection_ = section;
  walkedSection_ = nullptr;
  cursor_ = 0;
  return NextEntry();
}

bool IniFile::NextEntry() {
  current_ = nullptr;
  if (cursor_ == kNoCursor) return false;
  const wchar_t* name = selectedSection_.c_str();
  const size_t size = selectedSection_.size();
  for (; cursor_ < entries_.size(); ++cursor_) {
    const IniText& section = entries_[cursor_].section;
    if (section.data() == walkedSection_ || SameName(section, name, size)) {
      walkedSection_ = section.data();
      current_ = &entries_[cursor_++];
      return true;
    }
  }
  return false;
}
