// orva-device: prepares and inspects a simulated device with the simulated
// device's own code, so that the scenario runners and tools/orvasim never read
// or write its files with a second implementation.
//
//   orva-device reg-set <state> <key> <name> sz <text> | dword <number> | hex <hex form>
//   orva-device reg-delete <state> <key> [<name>]
//   orva-device reg-dump <state> [<key>...]
//   orva-device reg-export <state> <file>
//   orva-device dump-file <.reg file> [<key>...]
//   orva-device export-file <.reg file> <file>
//   orva-device setting <state> <section> <key> <value>
//   orva-device settings <state> <section>...
//   orva-device map-path <state> <device path>
//   orva-device fold-repaints < lines
//   orva-device hex-value <hex form>
//
// Keys are given with short or long root names (HKLM\Software\...); the empty
// name is the default value; a hex form is the data of a .reg hex value
// ("hex(2):25,00,00,00"). reg-dump and dump-file print the dump format of
// platform/sim/reg_dump.h (all keys when none is given); reg-export and
// export-file write the registry, or a .reg file as the device reads it, in
// the form handed to the registry editor (UTF-16LE); settings
// prints the entries of device.ini sections as <section> NUL <key> NUL
// <value> lines, as the device reads them; fold-repaints copies its input
// lines with each run of invalidations or repaints of one window folded into
// one repaint, as a real window paints (platform/sim/home_screen_model.h);
// hex-value prints the type and the bytes of a hex form as a dump's value
// line gives them ("2 2500000000", "-" for no bytes).
// Texts are UTF-8. Exit code 0, or 1 with a message on stderr.
#include "platform/common/text_decode.h"
#include "platform/sim/home_screen_model.h"
#include "platform/sim/reg_dump.h"
#include "platform/sim/reg_file.h"
#include "platform/sim/sim_device_state.h"
#include "platform/sim/sim_registry.h"
#include "platform/sim/whole_file.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

const std::vector<std::wstring> kAllRoots = {L"HKLM", L"HKCU", L"HKCR", L"HKU", L"HKCC"};

std::wstring Wide(const std::string& utf8) {
  return DecodeUtf8(reinterpret_cast<const unsigned char*>(utf8.data()), utf8.size());
}

int Fail(const std::string& message) {
  fprintf(stderr, "orva-device: %s\n", message.c_str());
  return 1;
}

bool WriteFile(const std::string& path, const std::string& bytes) {
  FILE* file = fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  bool ok = fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return fclose(file) == 0 && ok;
}

bool LongKey(const std::string& text, std::wstring* path) {
  std::wstring root, rest;
  if (!SplitRegPath(Wide(text), &root, &rest)) return false;
  *path = rest.empty() ? root : root + L"\\" + rest;
  return true;
}

std::vector<std::wstring> Keys(int argc, char** argv, int first) {
  std::vector<std::wstring> keys;
  for (int i = first; i < argc; ++i) keys.push_back(Wide(argv[i]));
  return keys.empty() ? kAllRoots : keys;
}

// A value from the command line; false with *error set when it is not one.
bool MakeValue(const std::string& name, const std::string& kind, const std::string& data, RegValue* value,
               std::string* error) {
  std::wstring wideName = Wide(name);
  if (kind == "sz") {
    std::wstring text = Wide(data);
    std::vector<unsigned char> bytes;
    for (wchar_t c : text) {
      bytes.push_back((unsigned char)(unsigned(c) & 0xFF));
      bytes.push_back((unsigned char)((unsigned(c) >> 8) & 0xFF));
    }
    bytes.push_back(0);
    bytes.push_back(0);
    *value = MakeRegValue(wideName, 1, bytes.data(), bytes.size());
    return true;
  }
  if (kind == "dword") {
    errno = 0;
    char* end = nullptr;
    unsigned long long number = strtoull(data.c_str(), &end, 0);
    if (data.empty() || *end != 0 || errno != 0 || number > 0xFFFFFFFFull) {
      *error = "not a 32-bit number: " + data;
      return false;
    }
    unsigned char bytes[4] = {(unsigned char)number, (unsigned char)(number >> 8), (unsigned char)(number >> 16),
                              (unsigned char)(number >> 24)};
    *value = MakeRegValue(wideName, 4, bytes, 4);
    return true;
  }
  if (kind == "hex") {
    // Read by the .reg reader itself, so the form means what it means in a file.
    std::string text = "Windows Registry Editor Version 5.00\n[HKEY_USERS\\v]\n\"v\"=" + data + "\n";
    RegDocument doc;
    RegParseError parseError;
    if (!ParseRegBytes(reinterpret_cast<const unsigned char*>(text.data()), text.size(), &doc, &parseError) ||
        doc.keys.empty() || doc.keys[0].values.size() != 1 || doc.keys[0].values[0].form != RegValue::kHex) {
      *error = "not a hex form: " + data;
      return false;
    }
    *value = doc.keys[0].values[0];
    value->name = wideName;
    value->isDefault = wideName.empty();
    return true;
  }
  *error = "the kind is sz, dword or hex, not " + kind;
  return false;
}

int HexValue(int argc, char** argv) {
  if (argc != 3) return Fail("usage: hex-value <hex form>");
  RegValue value;
  std::string error;
  if (!MakeValue("v", "hex", argv[2], &value, &error)) return Fail(error);
  printf("%u ", static_cast<unsigned>(value.type));
  for (unsigned char byte : value.bytes) printf("%02x", byte);
  printf("%s\n", value.bytes.empty() ? "-" : "");
  return 0;
}

bool OpenState(const std::string& state) {
  std::string error;
  if (SimOpenDevice(state, "orva-device", &error)) return true;
  Fail(error);
  return false;
}

int RegSet(int argc, char** argv) {
  if (argc != 7) return Fail("usage: reg-set <state> <key> <name> sz|dword|hex <data>");
  std::wstring key;
  RegValue value;
  std::string error;
  if (!LongKey(argv[3], &key)) return Fail(std::string("not a registry key: ") + argv[3]);
  if (!RegNameIsWritable(key) || !RegNameIsWritable(Wide(argv[4])))
    return Fail("a registry file cannot hold this key or value name");
  if (!MakeValue(argv[4], argv[5], argv[6], &value, &error)) return Fail(error);
  if (!OpenState(argv[2])) return 1;
  bool ok = SimChangeRegistry([&](RegDocument& doc) {
    SetRegValue(EnsureRegKey(doc, key), value);
    return true;
  });
  return ok ? 0 : Fail("the registry of " + std::string(argv[2]) + " could not be changed");
}

int RegDelete(int argc, char** argv) {
  if (argc != 4 && argc != 5) return Fail("usage: reg-delete <state> <key> [<name>]");
  std::wstring key;
  if (!LongKey(argv[3], &key)) return Fail(std::string("not a registry key: ") + argv[3]);
  if (!OpenState(argv[2])) return 1;
  bool ok = SimChangeRegistry([&](RegDocument& doc) {
    if (argc == 4) return DeleteRegKey(doc, key);
    RegKey* section = FindRegKey(doc, key);
    return section != nullptr && DeleteRegValue(*section, Wide(argv[4]));
  });
  return ok ? 0 : Fail("the registry of " + std::string(argv[2]) + " could not be changed");
}

int RegDump(int argc, char** argv) {
  if (argc < 3) return Fail("usage: reg-dump <state> [<key>...]");
  if (!OpenState(argv[2])) return 1;
  std::string dump;
  if (!SimReadRegistry([&](const RegDocument& doc) { dump = DumpRegDocument(doc, Keys(argc, argv, 3)); }))
    return Fail("the registry of " + std::string(argv[2]) + " cannot be read");
  fputs(dump.c_str(), stdout);
  return 0;
}

int RegExport(int argc, char** argv) {
  if (argc != 4) return Fail("usage: reg-export <state> <file>");
  if (!OpenState(argv[2])) return 1;
  std::string bytes;
  if (!SimReadRegistry([&](const RegDocument& doc) { bytes = SerializeRegForImport(doc); }))
    return Fail("the registry of " + std::string(argv[2]) + " cannot be read");
  return WriteFile(argv[3], bytes) ? 0 : Fail(std::string("cannot write ") + argv[3]);
}

// Reads a .reg file as the device does; false (reported) when it is refused.
bool ReadRegFile(const char* path, RegDocument* doc) {
  std::string bytes;
  // One byte past the limit, so that the reader refuses a file over it.
  if (!ReadWholeFile(path, &bytes, kMaxTextFileBytes)) {
    Fail(std::string("cannot read ") + path);
    return false;
  }
  RegParseError error;
  if (ParseRegBytes(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), doc, &error)) return true;
  fprintf(stderr, "%s:%zu: %s\n", path, error.line, error.what.c_str());
  return false;
}

int DumpFile(int argc, char** argv) {
  if (argc < 3) return Fail("usage: dump-file <.reg file> [<key>...]");
  RegDocument doc;
  if (!ReadRegFile(argv[2], &doc)) return 1;
  fputs(DumpRegDocument(doc, Keys(argc, argv, 3)).c_str(), stdout);
  return 0;
}

int ExportFile(int argc, char** argv) {
  if (argc != 4) return Fail("usage: export-file <.reg file> <file>");
  RegDocument doc;
  if (!ReadRegFile(argv[2], &doc)) return 1;
  return WriteFile(argv[3], SerializeRegForImport(doc)) ? 0 : Fail(std::string("cannot write ") + argv[3]);
}

int Setting(int argc, char** argv) {
  if (argc != 6) return Fail("usage: setting <state> <section> <key> <value>");
  if (!OpenState(argv[2])) return 1;
  return SimWriteSetting(argv[3], argv[4], argv[5]) ? 0 : Fail("device.ini could not be written");
}

int Settings(int argc, char** argv) {
  if (argc < 3) return Fail("usage: settings <state> <section>...");
  if (!OpenState(argv[2])) return 1;
  for (int i = 3; i < argc; ++i) {
    for (const auto& entry : SimSection(argv[i])) {
      fwrite(argv[i], 1, strlen(argv[i]), stdout);
      fputc(0, stdout);
      fwrite(entry.first.data(), 1, entry.first.size(), stdout);
      fputc(0, stdout);
      fwrite(entry.second.data(), 1, entry.second.size(), stdout);
      fputc('\n', stdout);
    }
  }
  return 0;
}

int MapPath(int argc, char** argv) {
  if (argc != 4) return Fail("usage: map-path <state> <device path>");
  if (!OpenState(argv[2])) return 1;
  std::string host;
  if (!SimMapPath(Wide(argv[3]).c_str(), &host)) return Fail(std::string("the path leaves the device: ") + argv[3]);
  printf("%s\n", host.c_str());
  return 0;
}

int FoldRepaints() {
  std::vector<std::string> lines;
  std::string line;
  int c;
  while ((c = getchar()) != EOF) {
    if (c != '\n') {
      line += char(c);
      continue;
    }
    lines.push_back(line);
    line.clear();
  }
  if (!line.empty()) lines.push_back(line);
  for (const std::string& folded : home_model::FoldRepaints(lines)) printf("%s\n", folded.c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string command = argc > 1 ? argv[1] : "";
  if (command == "reg-set") return RegSet(argc, argv);
  if (command == "reg-delete") return RegDelete(argc, argv);
  if (command == "reg-dump") return RegDump(argc, argv);
  if (command == "hex-value") return HexValue(argc, argv);
  if (command == "reg-export") return RegExport(argc, argv);
  if (command == "dump-file") return DumpFile(argc, argv);
  if (command == "export-file") return ExportFile(argc, argv);
  if (command == "setting") return Setting(argc, argv);
  if (command == "settings") return Settings(argc, argv);
  if (command == "map-path") return MapPath(argc, argv);
  if (command == "fold-repaints") return FoldRepaints();
  return Fail("usage: orva-device reg-set|reg-delete|reg-dump|reg-export|dump-file|export-file|setting|settings|"
              "map-path|fold-repaints ...");
}
