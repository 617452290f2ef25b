// In-memory INI documents: the one reader of every text settings file of the
// system (main settings, panel definitions, hotspot cache).
//
// A document is an ordered list of entries (section, key, value), kept in the
// order read, never sorted or merged. Lookups scan from the first entry and
// compare names with the letters a-z raised to A-Z; the first match wins.
// Lookups and iteration share one cursor.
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
#include <string>
#include <vector>

constexpr size_t kIniLinePiece = 254;
constexpr size_t kIniTextResult = 256;  // 255 characters plus terminator
constexpr size_t kIniPath = 256;        // 255 characters plus terminator

struct IniEntry {
  std::wstring section;
  std::wstring key;
  std::wstring value;
};

// Removes every "[" and "]" from the end and then from the start of text.
std::wstring StripBrackets(const std::wstring& text);

class IniStore {
 public:
  void Clear();
  // Appends one entry; an empty section is replaced by the key's text.
  void AddEntry(const wchar_t* key, const wchar_t* value, const wchar_t* section);
  // First entry of the section with that key (any key when key is empty);
  // null when none. Leaves the cursor on the match (or past the end).
  const IniEntry* FindEntry(const wchar_t* section, const wchar_t* key);
  // Replaces the value of FindEntry(section, key), or appends a new entry.
  void SetValue(const wchar_t* key, const wchar_t* value, const wchar_t* section);

  const std::vector<IniEntry>& Entries() const { return entries_; }

 protected:
  static constexpr size_t kNoCursor = SIZE_MAX;
  // Forgets the cursor and the current entry; called on every change of the
  // entries, so that no position or reference into them outlives the change.
  void ForgetPosition();

  std::vector<IniEntry> entries_;
  size_t cursor_ = kNoCursor;  // index into entries_, entries_.size() = past the end
  std::wstring selectedSection_;
  // The entry the last lookup or iteration step of an IniFile found. Kept
  // here rather than in IniFile so that Clear, AddEntry and SetValue, which
  // may move the entries, also drop it.
  const IniEntry* current_ = nullptr;
};

class IniFile : public IniStore {
 public:
  // Clears the store, then parses the file. False when it cannot be opened.
  bool Load(const wchar_t* path);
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
  void ParseLine(const wchar_t* begin, const wchar_t* end, std::wstring& section);

  wchar_t filePath_[kIniPath] = {};
  wchar_t textResult_[kIniTextResult] = {};
};

#endif
