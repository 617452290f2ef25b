// The simulated device's registry profile, registry.reg, in the text format
// that registry editors export:
//
//   Windows Registry Editor Version 5.00
//
//   [HKEY_CURRENT_USER\Software\Qor]
//   "Orvalink"=dword:000000e6
//   @="default value"
//   "Skin"=hex(2):25,00,00,00
//
// The reader takes what the registry editor imports and refuses, naming the
// line, what it would skip or warn about (tests/README.md, "Registry files"):
// - the first line is "Windows Registry Editor Version 5.00" or "REGEDIT4"
//   exactly (in a REGEDIT4 file hex(1), hex(2) and hex(7) bytes are ANSI
//   text, which is widened); text is UTF-16LE after a byte-order mark, else UTF-8 when
//   valid, else Windows-1252; lines end in CR LF, LF or CR; nothing after a NUL is read;
// - [KEY] with a long root name (HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER,
//   HKEY_CLASSES_ROOT, HKEY_USERS, HKEY_CURRENT_CONFIG); the key ends at the
//   line's last "]"; [-KEY] deletes the key with its subkeys;
// - "name"= or @= (also ""=, the default value) followed by "text" (\\ and \"
//   escapes), dword:<1 to 8 hex digits>, hex:<bytes> or hex(<type>):<bytes>,
//   or - (deletes the value); keywords in lower case; a ; comment may follow;
//   hex bytes continue onto the next line after a "\", across blank and
//   comment lines, and may end with a comma;
// - ; comment lines, kept with the key they are read under.
// Key and value names compare without letter case; the first spelling of a
// key wins. Keys on the way to a key are keys too ([A\B\C] makes A and A\B).
// Values are kept as the registry stores them: hex(N) bytes as written, with
// or without a terminator.
//
// A write keeps the file's encoding and line ends and every hex form as it
// was written; a REGEDIT4 file is written in the 5.00 form (its string data
// as UTF-16 bytes). A file over kMaxTextFileBytes is refused.
#ifndef ORVA_PLATFORM_SIM_REG_FILE_H
#define ORVA_PLATFORM_SIM_REG_FILE_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct RegValue {
  enum Form { kString, kDword, kHex, kComment };
  std::wstring name;  // empty for the default value "@"
  bool isDefault = false;
  Form form = kString;
  uint32_t type = 1;     // REG_SZ, REG_DWORD, or the type of a hex form
  std::wstring text;     // kString; kComment: the whole line
  uint32_t number = 0;   // kDword
  std::vector<unsigned char> bytes;    // kHex: the data
  std::vector<std::wstring> rawLines;  // kHex: the data text as read, or empty
  size_t line = 0;  // line of the file that set it (from 1); 0 when not read from a file
};

// One [key] section; comment lines read under it stay among its values, in
// order.
struct RegKey {
  std::wstring path;  // long root name and the rest
  std::vector<RegValue> values;
  size_t line = 0;  // line of its first [key] line (from 1); 0 when not read from a file
};

struct RegDocument {
  enum Encoding { kUtf8, kUtf16Le };
  Encoding encoding = kUtf8;
  bool crlf = true;
  std::vector<std::wstring> leadingComments;  // above the first key
  std::vector<RegKey> keys;
};

struct RegParseError {
  size_t line = 0;  // 1-based; 0 for the file as a whole
  std::string what;
};

bool ParseRegBytes(const unsigned char* bytes, size_t size, RegDocument* doc, RegParseError* error);
std::string SerializeReg(const RegDocument& doc);

// The document in the canonical form handed to the registry editor: UTF-16LE
// with a byte-order mark, CR LF, every hex value written from its bytes, no
// comments.
std::string SerializeRegForImport(const RegDocument& doc);

// Splits "HKEY_LOCAL_MACHINE\A\B" or "HKLM\A\B" into the long root name and
// the rest ("A\B"); false for an unknown root or an empty part.
bool SplitRegPath(const std::wstring& path, std::wstring* root, std::wstring* rest);

// True when the writer can write the key path, or the value name, so that the
// reader reads it back exactly: no line break, NUL or lone surrogate.
bool RegNameIsWritable(const std::wstring& name);

// Lookups by full path with the long root name, letter case ignored.
RegKey* FindRegKey(RegDocument& doc, const std::wstring& path);
const RegKey* FindRegKey(const RegDocument& doc, const std::wstring& path);
// True when the key has a section or lies above one that has (a section for
// A\B\C means A and A\B exist too).
bool RegKeyExists(const RegDocument& doc, const std::wstring& path);
RegValue* FindRegValue(RegKey& key, const std::wstring& name);
// Finds or appends the key's section; the parts of the path that name keys
// already in the document take their stored spelling.
RegKey& EnsureRegKey(RegDocument& doc, const std::wstring& path);
// Removes the key with its subkeys; its parent stays a key. False when there
// was no such key.
bool DeleteRegKey(RegDocument& doc, const std::wstring& path);
// Sets (replaces in place, keeping the stored name's spelling) or adds a value.
void SetRegValue(RegKey& key, const RegValue& value);
// Removes the value; false when there was none.
bool DeleteRegValue(RegKey& key, const std::wstring& name);

// Builds a value from the bytes a program passes to RegSetValueExW: REG_SZ as
// UTF-16LE units ending in a terminator, REG_DWORD as 4 little-endian bytes;
// anything else, and strings that cannot be written as "text", as hex data.
RegValue MakeRegValue(const std::wstring& name, uint32_t type, const unsigned char* data, size_t size);
// The bytes RegQueryValueExW returns for a value.
std::vector<unsigned char> RegValueBytes(const RegValue& value);

#endif
