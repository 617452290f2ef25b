// Dumps registry keys as the registry API returns them, for comparing Wine's
// import of a .reg file with what the simulated device reads from it
// (tests/README.md, "The registry differential").
//
//   reg_dump.exe dump <out file> <key>...
//   reg_dump.exe import-each <list file> <out folder> <key>...
//
// dump writes the keys (with their subkeys) to the out file. import-each, for
// each line of the list file (a Windows path of a .reg file): deletes the
// keys, runs "regedit /S <file>" and waits for it, dumps the keys to
// <out folder>\<line number>.dump and deletes them again; one process for the
// whole corpus keeps the run short. A file that regedit could not be run on
// gets a dump of one line saying so ("regedit did not ..."). Keys are given as HKCU\... or HKLM\....
//
// Dump lines (UTF-8, LF): "key <path>" for each key below a given key, then
// "value <name> <type> <bytes>" for each of its values, names and paths in
// trace quoting, bytes as lower-case hex pairs ("-" for none), in the order
// the registry enumerates them.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/common/text_decode.h"
#include "platform/common/trace_text.h"

namespace {

struct Root {
  const wchar_t* name;
  HKEY key;
};
const Root kRoots[] = {{L"HKCU", HKEY_CURRENT_USER}, {L"HKLM", HKEY_LOCAL_MACHINE}};

bool SplitKey(const std::wstring& text, HKEY* root, std::wstring* path) {
  for (const Root& r : kRoots) {
    std::wstring prefix = std::wstring(r.name) + L"\\";
    if (text.compare(0, prefix.size(), prefix) == 0) {
      *root = r.key;
      *path = text.substr(prefix.size());
      return true;
    }
  }
  return false;
}

std::string Hex(const std::vector<BYTE>& bytes) {
  if (bytes.empty()) return "-";
  std::string out;
  char pair[4];
  for (BYTE b : bytes) {
    snprintf(pair, sizeof pair, "%02x", unsigned(b));
    out += pair;
  }
  return out;
}

void DumpValues(HKEY key, std::string* out) {
  for (DWORD index = 0;; ++index) {
    wchar_t name[16384];
    DWORD nameLength = 16384, type = 0, size = 0;
    LSTATUS status = RegEnumValueW(key, index, name, &nameLength, nullptr, &type, nullptr, &size);
    if (status != ERROR_SUCCESS) break;
    std::vector<BYTE> data(size);
    DWORD got = size;
    if (RegQueryValueExW(key, name, nullptr, &type, data.empty() ? nullptr : data.data(), &got) != ERROR_SUCCESS)
      got = 0;
    data.resize(got);
    *out += "value " + TraceQuote(name) + " " + std::to_string(type) + " " + Hex(data) + "\n";
  }
}

void DumpKey(HKEY root, const std::wstring& shown, const std::wstring& path, std::string* out) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return;
  *out += "key " + TraceQuote(shown.c_str()) + "\n";
  DumpValues(key, out);
  std::vector<std::wstring> children;
  for (DWORD index = 0;; ++index) {
    wchar_t name[512];
    DWORD length = 512;
    if (RegEnumKeyExW(key, index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    children.push_back(name);
  }
  RegCloseKey(key);
  for (const std::wstring& child : children) DumpKey(root, shown + L"\\" + child, path + L"\\" + child, out);
}

void DeleteKeys(const std::vector<std::wstring>& keys) {
  for (const std::wstring& text : keys) {
    HKEY root;
    std::wstring path;
    if (SplitKey(text, &root, &path)) RegDeleteTreeW(root, path.c_str()), RegDeleteKeyW(root, path.c_str());
  }
}

// Empty when regedit ran to its end, else why not. Under load Wine now and
// then fails to start a process at all; a few tries get past that.
std::string RunRegedit(const std::wstring& file) {
  DWORD error = 0;
  for (int attempt = 1; attempt <= 5; ++attempt) {
    std::wstring command = L"regedit.exe /S \"" + file + L"\"";
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessW(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
      error = GetLastError();
      Sleep(200 * attempt);
      continue;
    }
    bool ended = WaitForSingleObject(process.hProcess, 60000) == WAIT_OBJECT_0;
    if (!ended) TerminateProcess(process.hProcess, 1), WaitForSingleObject(process.hProcess, 5000);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return ended ? "" : "regedit did not end within 60 s\n";
  }
  return "regedit did not start (error " + std::to_string(error) + ")\n";
}

std::vector<std::wstring> ReadList(const wchar_t* path) {
  std::vector<std::wstring> lines;
  std::string bytes;
  if (!ReadDeviceFileBytes(path, &bytes)) return lines;
  std::wstring text = DecodeUtf8(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(L'\n', start);
    if (end == std::wstring::npos) end = text.size();
    std::wstring line = text.substr(start, end - start);
    if (!line.empty() && line.back() == L'\r') line.pop_back();
    if (!line.empty()) lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

std::string DumpKeys(const std::vector<std::wstring>& keys) {
  std::string out;
  for (const std::wstring& text : keys) {
    HKEY root;
    std::wstring path;
    if (SplitKey(text, &root, &path)) DumpKey(root, text, path, &out);
  }
  return out;
}

bool WriteAll(const std::wstring& path, const std::string& bytes) {
  FILE* file = _wfopen(path.c_str(), L"wb");
  if (file == nullptr) return false;
  bool ok = fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return fclose(file) == 0 && ok;
}

int ImportEach(const wchar_t* list, const wchar_t* folder, const std::vector<std::wstring>& keys) {
  std::vector<std::wstring> files = ReadList(list);
  for (size_t i = 0; i < files.size(); ++i) {
    DeleteKeys(keys);
    std::string out = RunRegedit(files[i]);
    if (out.empty()) out = DumpKeys(keys);
    DeleteKeys(keys);
    if (!WriteAll(std::wstring(folder) + L"\\" + std::to_wstring(i + 1) + L".dump", out)) return 1;
  }
  printf("dumped %u\n", unsigned(files.size()));
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  std::wstring mode = argc > 1 ? argv[1] : L"";
  if (mode == L"dump" && argc >= 4) return WriteAll(argv[2], DumpKeys({argv + 3, argv + argc})) ? 0 : 1;
  if (mode == L"import-each" && argc >= 5) return ImportEach(argv[2], argv[3], {argv + 4, argv + argc});
  fwprintf(stderr, L"usage: reg_dump.exe dump <out file> <key>... | import-each <list file> <out folder> <key>...\n");
  return 2;
}
