// In-memory INI documents: parsing, lookups and the shared cursor.
#include "settings/ini_store.h"

#include "platform/common/text_decode.h"
#include "platform/common/wide_text.h"
#include "settings/ini_piece.h"

#include <cstring>
#include <cwchar>
#include <new>
#include <type_traits>
#include <utility>

namespace {

bool IsEmpty(const wchar_t* text) { return text == nullptr || text[0] == L'\0'; }

const wchar_t* OrEmpty(const wchar_t* text) { return text != nullptr ? text : L""; }

using ini_piece::SameName;

// Lookups answered from a file's bytes before it is tabled.
constexpr int kByteLookups = 16;
// Lookups that scan a table before it is indexed, and the fewest entries
// worth an index: a tap asks a store a few questions, a walk of a page many.
constexpr int kTableScans = 16;
constexpr size_t kIndexedEntries = 32;

}  // namespace

const IniEntryIndexCalls* gIniEntryIndexCalls = nullptr;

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
  fileBytes_.reset();
  kept_.Clear();
  keptSectionBytes_ = nullptr;
  index_.Clear();
  tableScans_ = 0;
  ForgetPosition();
}

wchar_t* IniStore::KeepRoom(size_t size) {
  return static_cast<wchar_t*>(kept_.Take((size + 1) * sizeof(wchar_t), alignof(wchar_t)));
}

IniText IniStore::Keep(const wchar_t* text, size_t size) {
  wchar_t* copy = KeepRoom(size);
  wmemcpy(copy, text, size);
  copy[size] = L'\0';
  return IniText(copy, size);
}

const std::vector<IniEntry>& IniStore::Entries() const {
  // Only Load leaves a file untabled, and a loaded store is never a constant
  // object: tabling it changes what it holds, not what it answers.
  if (Untabled()) const_cast<IniStore*>(this)->Table();
  return entries_;
}

void IniStore::Table() {
  if (!Untabled()) return;
  const std::unique_ptr<unsigned char[]> bytes = std::move(fileBytes_);
  fileText_.reset(new wchar_t[fileByteSize_ + 1]);
  const size_t size = DecodeTextInto(bytes.get(), fileByteSize_, fileText_.get());
  if (fileTextStart_ != SIZE_MAX && size == fileByteSize_ - fileTextStart_) {
    ParseFileText(bytes.get() + fileTextStart_, size);  // one character a byte
  } else {
    ParseDecodedText(size);
  }
  // The cursor of a lookup answered from the bytes: the entry of its line (a
  // line of one piece holds one entry at most), or past the end.
  if (cursor_ == kNoCursor) return;
  cursor_ = entries_.size();
  for (size_t i = 0; cursorLine_ != 0 && i < entries_.size(); ++i) {
    if (entries_[i].line == cursorLine_) {
      cursor_ = i;
      break;
    }
  }
}

void IniStore::AddEntry(const wchar_t* key, const wchar_t* value, const wchar_t* section) {
  Table();
  key = OrEmpty(key);
  value = OrEmpty(value);
  const IniText keptKey = Keep(key, wcslen(key));
  const IniText keptSection = IsEmpty(section) ? keptKey : Keep(section, wcslen(section));
  entries_.push_back(IniEntry{keptSection, keptKey, Keep(value, wcslen(value))});
  if (index_.Built()) gIniEntryIndexCalls->add(index_, entries_, entries_.size() - 1);
  ForgetPosition();
}

const IniEntry* IniStore::Find(const wchar_t* section, size_t sectionSize, const wchar_t* key,
                               size_t keySize) {
  if (!index_.Built() && gIniEntryIndexCalls != nullptr && entries_.size() >= kIndexedEntries &&
      ++tableScans_ > kTableScans) {
    gIniEntryIndexCalls->build(index_, entries_);
  }
  if (index_.Built()) {
    cursor_ = gIniEntryIndexCalls->find(index_, entries_, section, sectionSize, key, keySize);
    return cursor_ < entries_.size() ? &entries_[cursor_] : nullptr;
  }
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
  Table();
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

namespace {

// Bytes before the text of a file read from its bytes (a UTF-8 byte-order
// mark); SIZE_MAX when its lines cannot be read from its bytes.
size_t ByteTextStart(const unsigned char* bytes, size_t size) {
  if (size >= 2 && ((bytes[0] == 0xFF && bytes[1] == 0xFE) || (bytes[0] == 0xFE && bytes[1] == 0xFF))) {
    return SIZE_MAX;  // UTF-16
  }
  if (memchr(bytes, 0, size) != nullptr) return SIZE_MAX;  // each piece ends at its NUL
  return size >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF ? 3 : 0;
}

}  // namespace

bool IniFile::Load(const wchar_t* path) {
  Clear();
  byteLookups_ = 0;
  CopyText(filePath_, kIniPath, path);
  size_t size = 0;
  if (!ReadDeviceFileBytes(filePath_, &fileBytes_, &size)) return false;
  TakeFileBytes(size);
  return true;
}

void IniFile::LoadBytes(const wchar_t* path, std::unique_ptr<unsigned char[]> bytes, size_t size) {
  Clear();
  byteLookups_ = 0;
  CopyText(filePath_, kIniPath, path);
  fileBytes_ = std::move(bytes);
  TakeFileBytes(size);
}

void IniFile::TakeFileBytes(size_t size) {
  fileByteSize_ = size;
  fileTextStart_ = ByteTextStart(fileBytes_.get(), size);
  if (fileTextStart_ == SIZE_MAX) Table();
}

void IniFile::LoadText(const std::wstring& text) {
  Clear();
  fileText_.reset(new wchar_t[text.size() + 1]);
  wmemcpy(fileText_.get(), text.data(), text.size());
  ParseDecodedText(text.size());
}

// The line syntax is all ASCII: a byte for each character of the decoded
// text, the ASCII ones as they are and any other as 0x80, reads as the text.
void IniStore::ParseDecodedText(size_t size) {
  const wchar_t* const text = fileText_.get();
  const std::unique_ptr<unsigned char[]> syntax(new unsigned char[size + 1]);
  for (size_t i = 0; i < size; ++i) syntax[i] = unsigned(text[i]) < 0x80 ? static_cast<unsigned char>(text[i]) : 0x80;
  ParseFileText(syntax.get(), size);
}

// Cuts the text into pieces of at most kIniLinePiece characters, each up to
// and including the next line feed, and parses each where it lies: a piece's
// texts are terminated in place wherever the slot after them is still the
// piece's own (the text's end has one spare slot). The line syntax is read
// from syntax, a byte for each character of the decoded text; the texts are
// cut from the decoded text at the same places.
void IniStore::ParseFileText(const unsigned char* syntax, size_t size) {
  using Char = unsigned char;
  wchar_t* const text = fileText_.get();
  text[size] = L'\0';
  const Char* const end = syntax + size;
  auto decoded = [text, syntax](const Char* at) { return text + (at - syntax); };
  // Most lines are longer than this, so the entries rarely grow past it.
  entries_.reserve(size / 16 + 4);
  IniText section;
  // A NUL ends the piece's text, as it would in the C text it is read into;
  // most files hold none, and their pieces need no search for one.
  const bool hasNul = ini_piece::Find(syntax, Char(0), size) != nullptr;
  int line = 1;  // the pieces of one long line share its number
  for (const Char* begin = syntax; begin < end;) {
    const size_t room = size_t(end - begin) < kIniLinePiece ? size_t(end - begin) : kIniLinePiece;
    const Char* newline = ini_piece::Find(begin, Char('\n'), room);
    const Char* const pieceEnd = newline != nullptr ? newline + 1 : begin + room;
    const Char* textEnd = hasNul ? ini_piece::Find(begin, Char(0), size_t(pieceEnd - begin)) : nullptr;
    if (textEnd == nullptr) textEnd = pieceEnd;
    const ini_piece::Parts<Char> parts = ini_piece::Read(begin, textEnd);
    if (parts.kind == ini_piece::Kind::kEntry && parts.valueEnd < pieceEnd) {
      // Most lines: an entry whose texts both end inside its piece.
      wchar_t* const key = decoded(parts.nameBegin);
      wchar_t* const value = decoded(parts.valueBegin);
      const IniText keyText(key, size_t(parts.nameEnd - parts.nameBegin));
      key[keyText.size()] = L'\0';
      value[parts.valueEnd - parts.valueBegin] = L'\0';
      entries_.push_back(IniEntry{section.empty() ? keyText : section, keyText,
                                  IniText(value, size_t(parts.valueEnd - parts.valueBegin)), line});
    } else if (parts.kind != ini_piece::Kind::kNothing) {
      wchar_t* const writableEnd = pieceEnd == end ? text + size + 1 : decoded(pieceEnd);
      const bool header = parts.kind == ini_piece::Kind::kSection;  // a header has no value
      AddPiece(header, decoded(parts.nameBegin), decoded(parts.nameEnd), header ? nullptr : decoded(parts.valueBegin),
               header ? nullptr : decoded(parts.valueEnd), writableEnd, section, line);
    }
    if (newline != nullptr) ++line;
    begin = pieceEnd;
  }
}

// A section header's name or an entry's key and value, in a piece whose
// slots before writableEnd may take terminators.
void IniStore::AddPiece(bool header, wchar_t* nameBegin, wchar_t* nameEnd, wchar_t* valueBegin, wchar_t* valueEnd,
                        wchar_t* writableEnd, IniText& section, int line) {
  auto cut = [this, writableEnd](wchar_t* first, wchar_t* last) {
    if (last < writableEnd) {
      *last = L'\0';
      return IniText(first, size_t(last - first));
    }
    return Keep(first, size_t(last - first));  // the slot after it is the next piece's
  };
  if (header) {
    section = cut(nameBegin, nameEnd);
    return;
  }
  const IniText key = cut(nameBegin, nameEnd);
  const IniText value = cut(valueBegin, valueEnd);
  entries_.push_back(IniEntry{section.empty() ? key : section, key, value, line});
}

// ---- IniFile: lookups and iteration -----------------------------------------

const IniEntry* IniFile::Lookup(const wchar_t* section, const wchar_t* key) {
  if (Untabled() && !IsEmpty(section) && byteLookups_ < kByteLookups) {
    key = OrEmpty(key);
    const size_t sectionSize = AsciiLength(section);
    const size_t keySize = AsciiLength(key);
    if (sectionSize != kNotAscii && keySize != kNotAscii) {
      ++byteLookups_;
      return current_ = LookupBytes(section, sectionSize, key, keySize);
    }
  }
  return current_ = FindEntry(section, key);
}

const IniEntry* IniFile::LookupBytes(const wchar_t* section, size_t sectionSize, const wchar_t* key,
                                     size_t keySize) {
  IniByteEntry found;
  const unsigned char* text = fileBytes_.get() + fileTextStart_;
  switch (FindByteEntry(text, fileByteSize_ - fileTextStart_, section, sectionSize, key, keySize, &found)) {
    case IniByteFind::kNone:
      cursorLine_ = 0;  // the cursor past the end
      cursor_ = 0;
      return nullptr;
    case IniByteFind::kFound:
      if (const IniEntry* kept = KeepByteEntry(found)) {
        cursorLine_ = found.line;  // the cursor on the match
        cursor_ = 0;
        return kept;
      }
      break;  // a text that is not ASCII: the table decodes it
    case IniByteFind::kLongLine:
      break;
  }
  Table();
  return FindEntry(section, key);
}

wchar_t* IniFile::KeepAscii(const unsigned char* begin, const unsigned char* end) {
  const size_t size = size_t(end - begin);
  wchar_t* text = KeepRoom(size);
  unsigned char all = 0;
  for (size_t i = 0; i < size; ++i) {
    all |= begin[i];
    text[i] = wchar_t(begin[i]);
  }
  text[size] = L'\0';
  return all < 0x80 ? text : nullptr;
}

const IniEntry* IniFile::KeepByteEntry(const IniByteEntry& found) {
  const bool named = found.sectionBegin != found.keyBegin;
  if (named && found.sectionBegin != keptSectionBytes_) {
    const wchar_t* section = KeepAscii(found.sectionBegin, found.sectionEnd);
    if (section == nullptr) return nullptr;
    keptSection_ = IniText(section, size_t(found.sectionEnd - found.sectionBegin));
    keptSectionBytes_ = found.sectionBegin;
  }
  // Key, "=" and value lie together: one copy, cut at the "=".
  wchar_t* text = KeepAscii(found.keyBegin, found.valueEnd);
  if (text == nullptr) return nullptr;
  const size_t keySize = size_t(found.keyEnd - found.keyBegin);
  text[keySize] = L'\0';
  const IniText key(text, keySize);
  static_assert(std::is_trivially_destructible_v<IniEntry>, "kept entries are never destroyed one by one");
  return new (kept_.Take(sizeof(IniEntry), alignof(IniEntry)))
      IniEntry{named ? keptSection_ : key, key,
               IniText(text + keySize + 1, size_t(found.valueEnd - found.valueBegin)), found.line};
}

const wchar_t* IniFile::GetString(const wchar_t* section, const wchar_t* key,
                                  const wchar_t* defaultText) {
  Lookup(section, key);
  const wchar_t* answer = current_ != nullptr ? current_->value.c_str() : defaultText;
  // A caller may hand back the previous result as its default.
  if (answer != textResult_) CopyText(textResult_, kIniTextResult, answer);
  return textResult_;
}

int32_t IniFile::GetInt(const wchar_t* section, const wchar_t* key, int32_t defaultNumber) {
  if (Lookup(section, key) == nullptr) return defaultNumber;
  return static_cast<int32_t>(WideToLong(current_->value.c_str()));
}

bool IniFile::HasEntry(const wchar_t* section, const wchar_t* key) { return Lookup(section, key) != nullptr; }

bool IniFile::SelectSection(const wchar_t* section) {
  Table();  // a walk reads every entry of the file anyway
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
  if (Untabled()) Table();  // after a lookup answered from the bytes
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
