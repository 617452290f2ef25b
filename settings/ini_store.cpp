// In-memory INI documents: parsing, lookups and the shared cursor.
#include "settings/ini_store.h"

#include "platform/common/text_decode.h"
#include "platform/common/wide_text.h"

#include <cwchar>

namespace {

// Characters removed from both ends of every line piece.
bool IsTrimmed(wchar_t c) {
  return c == L' ' || c == L'\r' || c == L'\n' || c == L'\t' || c == L'\f';
}

bool IsEmpty(const wchar_t* text) { return text == nullptr || text[0] == L'\0'; }

const wchar_t* OrEmpty(const wchar_t* text) { return text != nullptr ? text : L""; }

bool SameName(const std::wstring& stored, const wchar_t* name) {
  return EqualNoCase(stored.c_str(), name);
}

// The end of the piece that starts at `begin`: at most kIniLinePiece
// characters, up to and including the next line feed.
const wchar_t* PieceEnd(const wchar_t* begin, const wchar_t* end) {
  const wchar_t* limit = end - begin > static_cast<ptrdiff_t>(kIniLinePiece)
                             ? begin + kIniLinePiece
                             : end;
  for (const wchar_t* p = begin; p < limit; ++p) {
    if (*p == L'\n') return p + 1;
  }
  return limit;
}

}  // namespace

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
}

void IniStore::Clear() {
  entries_.clear();
  ForgetPosition();
}

void IniStore::AddEntry(const wchar_t* key, const wchar_t* value, const wchar_t* section) {
  key = OrEmpty(key);
  section = IsEmpty(section) ? key : section;
  entries_.push_back(IniEntry{section, key, OrEmpty(value)});
  ForgetPosition();
}

const IniEntry* IniStore::FindEntry(const wchar_t* section, const wchar_t* key) {
  if (IsEmpty(section) || entries_.empty()) return nullptr;
  const bool anyKey = IsEmpty(key);
  for (cursor_ = 0; cursor_ < entries_.size(); ++cursor_) {
    const IniEntry& entry = entries_[cursor_];
    if (SameName(entry.section, section) && (anyKey || SameName(entry.key, key))) {
      return &entry;
    }
  }
  return nullptr;
}

void IniStore::SetValue(const wchar_t* key, const wchar_t* value, const wchar_t* section) {
  const IniEntry* found = FindEntry(section, key);
  if (found == nullptr) {
    AddEntry(key, value, section);
    return;
  }
  entries_[cursor_].value = OrEmpty(value);
  ForgetPosition();
}

// ---- IniFile: parsing -------------------------------------------------------

bool IniFile::Load(const wchar_t* path) {
  Clear();
  CopyText(filePath_, kIniPath, path);
  std::wstring text;
  if (!ReadDeviceTextFile(filePath_, text)) return false;
  LoadText(text);
  return true;
}

void IniFile::LoadText(const std::wstring& text) {
  Clear();
  std::wstring section;
  const wchar_t* end = text.data() + text.size();
  for (const wchar_t* begin = text.data(); begin < end;) {
    const wchar_t* pieceEnd = PieceEnd(begin, end);
    // A NUL ends the piece's text, as it would in the C text it is read into.
    const wchar_t* textEnd = begin;
    while (textEnd < pieceEnd && *textEnd != L'\0') ++textEnd;
    ParseLine(begin, textEnd, section);
    begin = pieceEnd;
  }
}

// One piece of a line: trimmed, then a comment, a section header or a key line.
void IniFile::ParseLine(const wchar_t* begin, const wchar_t* end, std::wstring& section) {
  while (end > begin && IsTrimmed(end[-1])) --end;
  while (begin < end && IsTrimmed(*begin)) ++begin;
  if (begin == end || *begin == L';') return;
  if (*begin == L'[') {
    section = StripBrackets(std::wstring(begin, end));
    return;
  }
  while (begin < end && *begin == L'=') ++begin;
  const wchar_t* equals = begin;
  while (equals < end && *equals != L'=') ++equals;
  if (begin == equals || equals == end || equals + 1 == end) return;
  const std::wstring key(begin, equals);
  const std::wstring value(equals + 1, end);
  AddEntry(key.c_str(), value.c_str(), section.c_str());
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
  cursor_ = 0;
  return NextEntry();
}

bool IniFile::NextEntry() {
  current_ = nullptr;
  if (cursor_ == kNoCursor) return false;
  for (; cursor_ < entries_.size(); ++cursor_) {
    if (SameName(entries_[cursor_].section, selectedSection_.c_str())) {
      current_ = &entries_[cursor_++];
      return true;
    }
  }
  return false;
}
