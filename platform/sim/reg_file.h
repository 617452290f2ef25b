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
// Strings ("text", with \\ and \" escapes) and dwords are parsed; every other
// kind (hex:, hex(N):, with "\" line continuations) is decoded to bytes for
// reading and kept exactly as written when the file is rewritten. Comment
// lines (;) are kept too. Key and value names compare without letter case.
// [-KEY] and "name"=- lines delete while reading. HKLM, HKCU, HKCR and HKU
// are accepted for the root names; the long names are written.
//
// Limits: a file over kMaxTextFileBytes, a line over kMaxRegLine characters
// and any line that is none of the above are syntax errors; a document with a
// syntax error is refused as a whole.
#ifndef ORVA_PLATFORM_SIM_REG_FILE_H
#define ORVA_PLATFORM_SIM_REG_FILE_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr size_t kMaxRegLine = 1u << 20;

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
};

// One [key] section. Comment lines right above the [key] line stay there;
// those among the values stay among them, in order.
struct RegKey {
  std::wstring path;  // long root name and the rest, as spelled in the file
  std::vector<std::wstring> leadingComments;
  std::vector<RegValue> values;
};

struct RegDocument {
  enum Encoding { kUtf8, kUtf8Bom, kUtf16Le };
  Encoding encoding = kUtf8;
  bool crlf = true;
  std::vector<std::wstring> trailingComments;  // after the last key, or in a file without keys
  std::vector<RegKey> keys;
};

struct RegParseError {
  size_t line = 0;  // 1-based; 0 for the file as a whole
  std::string what;
};

bool ParseRegBytes(const unsigned char* bytes, size_t size, RegDocument* doc, RegParseError* error);
std::string SerializeReg(const RegDocument& doc);

// Splits "HKEY_LOCAL_MACHINE\A\B" or "HKLM\A\B" into the long root name and
// the rest ("A\B"); false for an unknown root or an empty part.
bool SplitRegPath(const std::wstring& path, std::wstring* root, std::wstring* rest);

// Lookups by full path with the long root name, letter case ignored.
RegKey* FindRegKey(RegDocument& doc, const std::wstring& path);
// True when the key has a section or lies above one that has (a section for
// A\B\C means A and A\B exist too).
bool RegKeyExists(const RegDocument& doc, const std::wstring& path);
RegValue* FindRegValue(RegKey& key, const std::wstring& name);
// Finds or appends the key's section.
RegKey& EnsureRegKey(RegDocument& doc, const std::wstring& path);
// Sets (replaces in place, keeping the stored name's spelling) or adds a value.
void SetRegValue(RegKey& key, const RegValue& value);

// Builds a value from the bytes a program passes to RegSetValueExW: REG_SZ as
// UTF-16LE units (terminator optional), REG_DWORD as 4 little-endian bytes;
// anything else, and strings that cannot be written as "text", as hex data.
RegValue MakeRegValue(const std::wstring& name, uint32_t type, const unsigned char* data, size_t size);
// The bytes RegQueryValueExW returns for a value.
std::vector<unsigned char> RegValueBytes(const RegValue& value);

#endif
