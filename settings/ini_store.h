// In-memory INI documents: the one reader of every text settings file of the
// system (main settings, panel definitions, hotspot cache).
//
// A document is an ordered list of entries (section, key, value), kept in the
// order read, never sorted or merged. Lookups scan from the first entry and
// compare names with the letters a-z raised to A-Z; the first match wins.
// A tabled document looked up many times indexes its entries by name, so
// that each further lookup goes straight to the first match.
// Lookups and iteration share one cursor.
//
// A loaded file is held as its bytes as read, and a lookup reads them from
// the start and stops at its match; only the texts of the entry found are
// decoded. The whole file is decoded and tabled (one block of decoded text;
// its entries point into it, each text cut in place by a terminator) when a
// caller walks a section, asks for all entries or changes them, after a few
// lookups, and at once when the file's line syntax is not in single bytes
// (UTF-16) or the file holds a NUL. Either way every answer is the same.
//
// Limits, each named once:
//   kIniLinePiece  a physical line is read in pieces of this many decoded
//                  characters; each piece is parsed as a line of its own.
//   kIniTextResult capacity of the GetString result, terminator included:
//                  results are cut to 255 characters.
//   kIniPath       capacity of the remembered Load path, terminator included.
// A piece read from a file ends at a NUL character, as a C text would.
#ifndef ORVA_SETTINGS_INI_STORE_H
#define ORVA_SETTINGS_INI_STORE_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "settings/ini_byte_scan.h"
#include "settings/ini_entry_index.h"
#include "settings/ini_kept_blocks.h"

constexpr size_t kIniLinePiece = 254;
constexpr size_t kIniTextResult = 256;  // 255 characters plus terminator
constexpr size_t kIniPath = 256;        // 255 characters plus terminator

// A terminated text owned by an IniStore, valid until the store's entries
// change. It reads like a constant std::wstring.
class IniText {
 public:
  static constexpr size_t npos = std::wstring::npos;

  IniText() = default;
  IniText(const wchar_t* text, size_t size) : text_(text), size_(size) {}

  const wchar_t* c_str() const { return text_; }
  const wchar_t* data() const { return text_; }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  wchar_t operator[](size_t i) const { return text_[i]; }
  wchar_t back() const { return text_[size_ - 1]; }
  const wchar_t* begin() const { return text_; }
  const wchar_t* end() const { return text_ + size_; }

  std::wstring str() const { return std::wstring(text_, size_); }
  operator std::wstring() const { return str(); }
  std::wstring substr(size_t pos, size_t count = npos) const { return str().substr(pos, count); }
  size_t find(wchar_t c, size_t from = 0) const;

 private:
  const wchar_t* text_ = L"";
  size_t size_ = 0;
};

bool operator==(const IniText& a, const IniText& b);
bool operator==(const IniText& a, const wchar_t* b);
bool operator==(const IniText& a, const std::wstring& b);
inline bool operator==(const wchar_t* a, const IniText& b) { return b == a; }
inline bool operator==(const std::wstring& a, const IniText& b) { return b == a; }
template <typename T>
bool operator!=(const IniText& a, const T& b) { return !(a == b); }
inline bool operator!=(const wchar_t* a, const IniText& b) { return !(b == a); }
inline bool operator!=(const std::wstring& a, const IniText& b) { return !(b == a); }
inline std::wstring operator+(const IniText& a, const wchar_t* b) { return a.str() + b; }
inline std::wstring operator+(std::wstring a, const IniText& b) { return a.append(b.data(), b.size()); }

struct IniEntry {
  IniText section;
  IniText key;
  IniText value;
  int line = 0;  // line of the file it was read from (from 1); 0 when not read from a file
};

// Removes every "[" and "]" from the end and then from the start of text.
std::wstring StripBrackets(const std::wstring& text);

class IniStore {
 public:
  IniStore() = default;
  IniStore(IniStore&&) = default;
  IniStore& operator=(IniStore&&) = default;
  IniStore(const IniStore&) = delete;  // entries point into the store's own text
  IniStore& operator=(const IniStore&) = delete;

  void Clear();
  // Appends one entry; an empty section is replaced by the key's text.
  void AddEntry(const wchar_t* key, const wchar_t* value, const wchar_t* section);
  // First entry of the section with that key (any key when key is empty);
  // null when none. Leaves the cursor on the match (or past the end).
  const IniEntry* FindEntry(const wchar_t* section, const wchar_t* key);
  // Replaces the value of FindEntry(section, key), or appends a new entry.
  void SetValue(const wchar_t* key, const wchar_t* value, const wchar_t* section);

  // Every entry (tables a loaded file first).
  const std::vector<IniEntry>& Entries() const;

 protected:
  static constexpr size_t kNoCursor = SIZE_MAX;
  // Forgets the cursor and the current entry; called on every change of the
  // entries, so that no position or reference into them outlives the change.
  void ForgetPosition();
  // A copy of text that lives as long as the store's entries; room for one
  // of size characters and its terminator.
  IniText Keep(const wchar_t* text, size_t size);
  wchar_t* KeepRoom(size_t size);
  const IniEntry* Find(const wchar_t* section, size_t sectionSize, const wchar_t* key, size_t keySize);

  // Decodes and tables a file loaded but not yet tabled; the cursor then
  // stands at the same entry of the table.
  void Table();
  bool Untabled() const { return fileBytes_ != nullptr; }
  // Parses the decoded text in fileText_ (size characters, one spare slot
  // after them), its line syntax read from syntax (see the definition).
  void ParseFileText(const unsigned char* syntax, size_t size);
  void ParseDecodedText(size_t size);
  void AddPiece(bool header, wchar_t* nameBegin, wchar_t* nameEnd, wchar_t* valueBegin, wchar_t* valueEnd,
                wchar_t* writableEnd, IniText& section, int line);

  std::vector<IniEntry> entries_;
  // Built by Find once it has scanned the table often enough; kept right by
  // AddEntry, dropped by Clear.
  IniEntryIndex index_;
  int tableScans_ = 0;
  // The loaded file's decoded text, cut into terminated pieces in place.
  std::unique_ptr<wchar_t[]> fileText_;
  // A loaded file not yet tabled: its bytes as read, the first after its
  // byte-order mark, and the line whose entry the cursor stands on (0: past
  // the end).
  std::unique_ptr<unsigned char[]> fileBytes_;
  size_t fileByteSize_ = 0;
  size_t fileTextStart_ = 0;
  int cursorLine_ = 0;
  // Texts added one by one (AddEntry, SetValue, over-long pieces, the texts
  // of entries found in the bytes) and the entries found in the bytes.
  IniKeptBlocks kept_;
  // The section of the last entry read from the bytes, and its header's name
  // in the bytes: the entries of one block share it.
  const unsigned char* keptSectionBytes_ = nullptr;
  IniText keptSection_;
  size_t cursor_ = kNoCursor;  // index into entries_, entries_.size() = past the end
  std::wstring selectedSection_;
  // The entry the last lookup or iteration step of an IniFile found. Kept
  // here rather than in IniFile so that Clear, AddEntry and SetValue, which
  // may move the entries, also drop it.
  const IniEntry* current_ = nullptr;
  // The section text of the last entry an iteration step took: the entries
  // of one block of a loaded file share it, so a walk compares pointers.
  const wchar_t* walkedSection_ = nullptr;
};

class IniFile : public IniStore {
 public:
  // Clears the store, then reads the file. False when it cannot be opened.
  bool Load(const wchar_t* path);
  // The same for a file's bytes already read whole (ReadDeviceFileBytes),
  // which the store takes: a caller that looked at them first reads the
  // file once.
  void LoadBytes(const wchar_t* path, std::unique_ptr<unsigned char[]> bytes, size_t size);
  // Clears the entries and parses text as the content of a file (used by
  // Load and by tests). The file path is left as it is.
  void LoadText(const std::wstring& text);

  // The entry's value, or the default, in this file's text result buffer
  // (valid until the next GetString on this store).
  const wchar_t* GetString(const wchar_t* section, const wchar_t* key, const wchar_t* defaultText);
  int32_t GetInt(const wchar_t* section, const wchar_t* key, int32_t defaultNumber);
  bool HasEntry(const wchar_t* section, const wchar_t* key);

  bool SelectSection(const wchar_t* section);
  bool NextEntry();
  const IniEntry* CurrentEntry() const { return current_; }

  const wchar_t* FilePath() const { return filePath_; }

 private:
  friend class IniSectionScan;  // a section walk narrowed by a test on the bytes
  // The loaded file's bytes in fileBytes_, of size bytes: read from them, or
  // tabled at once.
  void TakeFileBytes(size_t size);
  // FindEntry, from the bytes while the file is untabled; sets current_.
  const IniEntry* Lookup(const wchar_t* section, const wchar_t* key);
  const IniEntry* LookupBytes(const wchar_t* section, size_t sectionSize, const wchar_t* key, size_t keySize);
  // The entry read from the bytes, kept; null when a text of it is not ASCII
  // (the table then decodes it).
  const IniEntry* KeepByteEntry(const IniByteEntry& found);
  // A kept, terminated copy of ASCII bytes; null when one is not ASCII.
  wchar_t* KeepAscii(const unsigned char* begin, const unsigned char* end);

  // Lookups answered from the bytes: past a few, the file is tabled, so that
  // a caller asking many questions pays for the table once.
  int byteLookups_ = 0;
  wchar_t filePath_[kIniPath] = {};
  wchar_t textResult_[kIniTextResult] = {};
};

#endif
