// Edits of values in registry.reg and in the INI files. The system's own
// readers, run on the file as the edit has left it so far, say where a key
// or value lies; the edit replaces the value's text on its line, and the
// reader must then read back exactly what was asked, or nothing is written.
#include "platform/common/text_decode.h"
#include "platform/sim/reg_file.h"
#include "settings/ini_store.h"
#include "tools/author/design_edit.h"

#include <algorithm>

namespace {

// Line breaks are left out on purpose: the scans below stay within one line.
bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t'; }

// Backslash and quote get a backslash before them, so C:\a is written as "C:\\a". PastQuoted
// relies on this when it steps over two units at each backslash.
std::wstring RegQuoted(const std::wstring& text) {
  std::wstring quoted = L"\"";
  for (wchar_t c : text) {
    if (c == L'\\' || c == L'"') quoted += L'\\';
    quoted += c;
  }
  return quoted + L"\"";
}

// The bytes are held in a local string so that the pointer stays good for the whole parse. Only
// success or failure is passed on; the parser's error detail is dropped.
bool ParseRegistry(const EditableText& file, RegDocument* document) {
  const std::string bytes = file.Bytes();
  RegParseError error;
  return ParseRegBytes(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), document, &error);
}

// Past the closing quote of the quoted text that starts at `at`.
size_t PastQuoted(const std::wstring& text, size_t at, size_t end) {
  size_t i = at + 1;
  while (i < end && text[i] != L'"') i += text[i] == L'\\' ? 2 : 1;
  return i < end ? i + 1 : std::wstring::npos;
}

// The quoted data of a "name"="text" or @="text" line.
bool RegTextRange(const EditableText& file, size_t line, UnitRange* data) {
  UnitRange range;
  if (!file.Line(static_cast<int>(line), &range)) return false;
  const std::wstring& text = file.Units();
  size_t i = range.begin;
  while (i < range.end && IsBlank(text[i])) ++i;
  i = i < range.end && text[i] == L'@'   ? i + 1
      : i < range.end && text[i] == L'"' ? PastQuoted(text, i, range.end)
                                         : std::wstring::npos;
  while (i < range.end && IsBlank(text[i])) ++i;
  // PastQuoted's npos, and the npos for a line that opens with neither "@" nor a quote, lie past
  // range.end, so both end here as false.
  if (i >= range.end || text[i] != L'=') return false;
  ++i;
  while (i < range.end && IsBlank(text[i])) ++i;
  if (i >= range.end || text[i] != L'"') return false;
  // The range includes both quotes, which is why the caller replaces it with RegQuoted text and
  // not with the bare value.
  const size_t end = PastQuoted(text, i, range.end);
  if (end == std::wstring::npos) return false;
  *data = UnitRange{i, end};
  return true;
}

size_t LastLineOf(const RegKey& key) {
  size_t line = key.line;
  for (const RegValue& value : key.values) {
    const size_t extra = value.rawLines.empty() ? 0 : value.rawLines.size() - 1;
    if (value.form != RegValue::kComment) line = std::max(line, value.line + extra);
  }
  return line;
}

// Where text appended at the end of the file starts a line of its own.
std::wstring AtEndOfFile(const EditableText& file) {
  const std::wstring& units = file.Units();
  const bool ended = units.empty() || units.back() == L'\n' || units.back() == L'\r';
  return ended ? std::wstring() : file.LineEnd();
}

// A line that cannot be found gives the end of the file instead.
size_t EndOfLine(const EditableText& file, size_t line) {
  UnitRange range;
  return file.Line(static_cast<int>(line), &range) ? range.end : file.Units().size();
}

// Parses the file's current bytes from scratch, so the check covers quoting and encoding as well
// as the place of the splice. The value must come back as a string with exactly the text asked
// for.
bool RegistryReadsBack(EditSession& session, const EditableText& file, const std::wstring& path,
                       const std::wstring& name, const std::wstring& text) {
  RegDocument document;
  RegKey* key = ParseRegistry(file, &document) ? FindRegKey(document, path) : nullptr;
  const RegValue* value = key != nullptr ? FindRegValue(*key, name) : nullptr;
  if (value != nullptr && value->form == RegValue::kString && value->text == text) return true;
  return session.Fail("registry.reg would not read the value back as written: nothing was changed");
}

// Moves end back over trailing blanks and form feeds but never before begin, so an empty value
// gives an empty range.
size_t Trimmed(const std::wstring& text, size_t begin, size_t end) {
  while (end > begin && (IsBlank(text[end - 1]) || text[end - 1] == L'\f')) --end;
  return end;
}

// Loads the spliced text into a fresh IniFile and looks the entry up by section and key. This
// catches a value the reader would trim or cut, and also an entry that was inserted into the wrong
// section.
bool IniReadsBack(EditSession& session, const EditableText& file, const std::wstring& section, const std::wstring& key,
                  const std::wstring& value) {
  IniFile ini;
  ini.LoadText(DecodeText(reinterpret_cast<const unsigned char*>(file.Bytes().data()), file.Bytes().size()));
  const IniEntry* entry = ini.FindEntry(section.c_str(), key.c_str());
  if (entry != nullptr && entry->value == value) return true;
  return session.Fail("the definition file would not read \"" + EncodeUtf8(key) +
                      "\" back as written (blanks at "
                      "its ends, a line break, a key with \"=\" or starting with \"[\" or \";\"): nothing was changed");
}

}  // namespace

// Three cases: replace the data of an existing value, add a line to an existing key, or append a
// new key at the end. An empty name stands for the key's default value, written as "@". The edit
// counts as done only when the read-back agrees.
bool SetRegistryText(EditSession& session, const std::wstring& hklmKey, const std::wstring& name,
                     const std::wstring& text) {
  EditableText* file = session.Open(session.design.registryFile, false);
  RegDocument document;
  if (file == nullptr) return false;
  if (!ParseRegistry(*file, &document)) return session.Fail("registry.reg cannot be read");
  const std::wstring path = L"HKEY_LOCAL_MACHINE\\" + hklmKey;
  RegKey* key = FindRegKey(document, path);
  RegValue* value = key != nullptr ? FindRegValue(*key, name) : nullptr;
  const std::wstring line = (name.empty() ? std::wstring(L"@") : RegQuoted(name)) + L"=" + RegQuoted(text);
  bool spliced = false;
  if (value != nullptr) {
    UnitRange data;
    // Numbers, binary data and other forms are refused, and so is text whose quotes do not open
    // and close on the value's line.
    if (value->form != RegValue::kString || !RegTextRange(*file, value->line, &data)) {
      return session.Fail("the value \"" + EncodeUtf8(name) +
                          "\" is not written as \"text\" on one line: edit it by hand");
    }
    spliced = session.Splice(*file, data.begin, data.end - data.begin, RegQuoted(text));
  } else if (key != nullptr) {
    spliced = session.Splice(*file, EndOfLine(*file, LastLineOf(*key)), 0, file->LineEnd() + line);
  } else {
    const std::wstring end = file->LineEnd();
    // The key is set off by an empty line. If the last line has no line break, AtEndOfFile adds
    // one first, as otherwise the header would join that line.
    spliced = session.Splice(*file, file->Units().size(), 0,
                             AtEndOfFile(*file) + end + L"[" + path + L"]" + end + line + end);
  }
  return spliced && RegistryReadsBack(session, *file, path, name, text);
}

// The index which picks one of the design's definition files and must be within that array. An
// existing entry is changed in place and beforeLine is then ignored.
bool SetIniValue(EditSession& session, int which, const std::wstring& section, const std::wstring& key,
                 const std::wstring& value, int beforeLine) {
  const std::string& path = session.design.definitionFile[which];
  EditableText* file = path.empty() ? nullptr : session.Open(path, true);
  // Open has already set its own error, so only the empty path needs a message here.
  if (file == nullptr) return path.empty() ? session.Fail("the panel has no such definition file") : false;
  IniFile ini;
  ini.LoadText(DecodeText(reinterpret_cast<const unsigned char*>(file->Bytes().data()), file->Bytes().size()));
  const IniEntry* entry = ini.FindEntry(section.c_str(), key.c_str());
  const std::wstring& units = file->Units();
  bool spliced = false;
  if (entry != nullptr) {
    UnitRange line;
    // The reader takes an overlong line in pieces, so the first "=" on the line need not be the
    // one that belongs to this entry.
    if (!file->Line(entry->line, &line) || file->Decode(line).size() > kIniLinePiece) {
      return session.Fail("line " + std::to_string(entry->line) +
                          " is longer than a piece the reader takes: edit it by hand");
    }
    size_t i = line.begin;
    while (i < line.end && (IsBlank(units[i]) || units[i] == L'=')) ++i;
    // Leading blanks and "=" signs were skipped, so this is the "=" after the key. Setting 5 in "a
    // = 1 " replaces " 1" and gives "a =5 ": the blank after "=" goes, the trailing one stays.
    const size_t equals = units.find(L'=', i);
    if (equals == std::wstring::npos || equals >= line.end)
      return session.Fail("line " + std::to_string(entry->line) + " has no \"=\"");
    spliced = session.Splice(*file, equals + 1, Trimmed(units, equals + 1, line.end) - equals - 1, value);
  } else {
    // Ends up as the line of the section's last entry, letter case ignored. It stays 0 when the
    // section has no entries, and then a new header is written at the end.
    int last = 0;
    for (const IniEntry& e : ini.Entries()) {
      if (EqualNoCase(e.section.c_str(), section.c_str())) last = e.line;
    }
    const std::wstring end = file->LineEnd();
    UnitRange before;
    // A line number the file does not have falls through to the usual places. Whether the line
    // lies in the right section is not checked here; IniReadsBack finds that out.
    if (beforeLine != 0 && file->Line(beforeLine, &before)) {
      spliced = session.Splice(*file, before.begin, 0, key + L"=" + value + end);
    } else {
      spliced = last != 0 ? session.Splice(*file, EndOfLine(*file, last), 0, end + key + L"=" + value)
                        : session.Splice(*file, units.size(), 0,
                                         AtEndOfFile(*file) + (units.empty() ? L"" : end) + L"[" + section + L"]" +
                                             end + key + L"=" + value + end);
    }
  }
  return spliced && IniReadsBack(session, *file, section, key, value);
}
