// The control file "<name>.000" of a Windows CE install cabinet: what a
// package installs (files into directories, registry values into keys,
// shortcuts), for which processor and CE versions, under which name. The
// phone's installer reads it; our packer writes it and the simulated
// device's installer reads it (cab_install.h).
//
// The file: a 100-byte header ("MSCE", the file's length, the processor,
// the CE versions, the counts and offsets of six tables, the application
// and provider names), then the tables, each entry beginning with its own
// 1-based id: strings; directories and registry keys as lists of string ids
// (the parts of the path); files (directory, flags, name); registry values
// (key, flags with the type, name and data); links. All numbers little-endian,
// texts 8-bit ending in one NUL.
//
// The reader trusts nothing: every table lies inside the file, every entry
// inside its table, every id it names exists, every text ends inside its
// field, and the counts agree with what is there. It refuses the whole file
// with one message naming the table and entry.
#ifndef ORVA_TOOLS_CAB_CAB_CONTROL_H
#define ORVA_TOOLS_CAB_CAB_CONTROL_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace cab {

constexpr uint32_t kProcessorAny = 0;
constexpr uint32_t kProcessorArm = 2577;  // what ARM phone packages carry (StrongARM)
constexpr uint32_t kProcessorX86 = 486;

constexpr uint32_t kFileNeverOverwrite = 0x00000010;
constexpr uint32_t kFileOnlyReplace = 0x00000400;

// The type of a value is in these bits of its flags.
constexpr uint32_t kValueTypeBits = 0x00010001;
constexpr uint32_t kValueString = 0x00000000;
constexpr uint32_t kValueBinary = 0x00000001;
constexpr uint32_t kValueMultiString = 0x00010000;
constexpr uint32_t kValueDword = 0x00010001;
constexpr uint32_t kValueKeepExisting = 0x00000002;

enum RegRoot : uint16_t { kClassesRoot = 1, kCurrentUser = 2, kLocalMachine = 3, kUsers = 4 };

struct File {
  uint16_t id = 0;          // the cabinet holds it as "<8.3 base>.<id in three digits>"
  std::string directory;    // parts joined with "\": "%CE1%\Orvalink", or "Storage Card\Maps"
  std::string name;
  uint32_t flags = 0;
};

struct Value {
  uint16_t root = kLocalMachine;
  std::string key;          // below the root, parts joined with "\"
  std::string name;         // empty for the default value
  uint32_t flags = kValueString;
  bool macros = false;      // the data holds %CEn% folders the installer expands
  std::string data;         // as stored: a string with its NUL, 4 bytes of a DWORD, ...
};

struct Link {
  uint16_t baseDirectory = 0;  // 0, or the n of %CEn%
  uint16_t target = 0;         // a file id (or directory id)
  uint16_t targetType = 1;     // 0 directory, 1 file
  std::string path;            // the shortcut, parts joined with "\"
};

struct Control {
  std::string appName;
  std::string provider;
  uint32_t processor = kProcessorAny;
  uint32_t minMajor = 0, minMinor = 0, maxMajor = 0, maxMinor = 0, minBuild = 0, maxBuild = 0;
  std::vector<File> files;
  std::vector<Value> values;
  std::vector<Link> links;
};

// The control file's bytes. False with a message when something cannot be
// written (a text that holds a NUL, more than 65535 entries or bytes).
bool WriteControl(const Control& control, std::string* bytes, std::string* error);

// Reads a control file; false with a message (and control unspecified) when
// any part of it is out of bounds, inconsistent or unknown.
bool ReadControl(const std::string& bytes, Control* control, std::string* error);

// The cabinet's name for a file: up to 8 letters, digits, "_" or "-" of the
// name's stem (or "file"), a dot and the id in three digits.
std::string CabinetName(const std::string& fileName, uint16_t id);

// The texts of the table are 8-bit; the system's are UTF-16. Latin-1 is kept
// one to one; false for a character beyond it.
bool NarrowText(const std::wstring& text, std::string* out);
std::wstring WideText(const std::string& text);

}  // namespace cab

#endif
