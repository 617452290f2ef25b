// The simulated registry's calls, as a program makes them: a key created and
// a value written with any names, type and data either fail, or the key opens
// and the value reads back exactly as written (type and bytes), also after
// the other writes, with the profile file still readable.
// Input: UTF-16LE code units in fields separated by U+FFFF, taken three at a
// time: the key path below HKEY_LOCAL_MACHINE, the value name, and the data,
// whose first unit is the type (low byte; 0x100 set: the data has an odd
// byte count) and whose other units are the data bytes, two at a time.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "platform/platform.h"
#include "platform/sim/reg_file.h"
#include "platform/sim/sim_device_state.h"
#include "tests/support/test_device.h"

namespace {

constexpr wchar_t kFieldEnd = 0xFFFF;
constexpr size_t kMaxWrites = 6;

TestDevice* Device() {
  static std::unique_ptr<TestDevice> device(new TestDevice());
  return device.get();
}

// Replaces a file of the state folder by a new one (a new file, so that the
// simulated registry, which rereads its file only when it changed on disk,
// sees each input start afresh).
void WriteStateFile(const std::string& name, const std::string& bytes) {
  const std::string path = Device()->StateFolder() + "/" + name;
  {
    std::ofstream out(path + ".new", std::ios::binary | std::ios::trunc);
    out << bytes;
  }
  std::rename((path + ".new").c_str(), path.c_str());
}

std::vector<std::wstring> Fields(const uint8_t* data, size_t size) {
  std::vector<std::wstring> fields(1);
  for (size_t i = 0; i + 1 < size; i += 2) {
    const wchar_t unit = wchar_t(data[i] | data[i + 1] << 8);
    if (unit == kFieldEnd) fields.emplace_back();
    else fields.back().push_back(unit);
  }
  return fields;
}

struct Write {
  std::wstring key;
  std::wstring name;
  DWORD type;
  std::vector<BYTE> bytes;
};

// Texts as the calls see them: up to the first NUL.
std::wstring AsCalled(const std::wstring& text) { return text.substr(0, text.find(L'\0')); }

Write MakeWrite(const std::wstring& key, const std::wstring& name, const std::wstring& data) {
  Write write{AsCalled(key), AsCalled(name), 0, {}};
  if (data.empty()) return write;
  write.type = DWORD(data[0] & 0xFF);
  for (size_t i = 1; i < data.size(); ++i) {
    write.bytes.push_back(BYTE(data[i] & 0xFF));
    write.bytes.push_back(BYTE(data[i] >> 8));
  }
  if ((data[0] & 0x100) != 0 && !write.bytes.empty()) write.bytes.pop_back();
  return write;
}

// Reads the value back through the calls; false when it cannot be read.
bool ReadBack(const Write& write, DWORD* type, std::vector<BYTE>* bytes) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, write.key.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  DWORD size = 0;
  LSTATUS status = RegQueryValueExW(key, write.name.c_str(), nullptr, type, nullptr, &size);
  bytes->assign(size, 0);
  if (status == ERROR_SUCCESS) {
    status = RegQueryValueExW(key, write.name.c_str(), nullptr, type, bytes->data(), &size);
  }
  RegCloseKey(key);
  return status == ERROR_SUCCESS;
}

// Whether two writes name one value: the device's letter-case rule, and a
// trailing backslash of the key path does not count.
bool SameValue(const Write& a, const Write& b) {
  auto path = [](std::wstring key) {
    if (!key.empty() && key.back() == L'\\') key.pop_back();
    return key;
  };
  return SimSameFolded(path(a.key), path(b.key)) && SimSameFolded(a.name, b.name);
}

void CheckReadsBack(const Write& write) {
  DWORD type = 0;
  std::vector<BYTE> bytes;
  FUZZ_CHECK(ReadBack(write, &type, &bytes));
  FUZZ_CHECK(type == write.type);
  FUZZ_CHECK(bytes == write.bytes);
}

void CheckProfileReadable() {
  std::ifstream in(Device()->StateFolder() + "/registry.reg", std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  RegDocument doc;
  RegParseError error;
  FUZZ_CHECK(ParseRegBytes(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), &doc, &error));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Device();
  WriteStateFile("registry.reg", "Windows Registry Editor Version 5.00\r\n\r\n");
  WriteStateFile("trace.log", "");
  const std::vector<std::wstring> fields = Fields(data, size);
  std::vector<Write> written;
  for (size_t at = 0; at + 2 < fields.size() && at / 3 < kMaxWrites; at += 3) {
    const Write write = MakeWrite(fields[at], fields[at + 1], fields[at + 2]);
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, write.key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                        &key, nullptr) != ERROR_SUCCESS) {
      CheckProfileReadable();
      continue;
    }
    HKEY opened = nullptr;
    FUZZ_CHECK(RegOpenKeyExW(HKEY_LOCAL_MACHINE, write.key.c_str(), 0, KEY_READ, &opened) == ERROR_SUCCESS);
    RegCloseKey(opened);
    const LSTATUS status =
        RegSetValueExW(key, write.name.c_str(), 0, write.type, write.bytes.data(), DWORD(write.bytes.size()));
    RegCloseKey(key);
    CheckProfileReadable();
    if (status != ERROR_SUCCESS) continue;
    CheckReadsBack(write);
    written.push_back(write);
  }
  // Every value still holds what was last written to it: no two names of
  // the calls became one in the file.
  for (size_t i = 0; i < written.size(); ++i) {
    bool replaced = false;
    for (size_t j = i + 1; j < written.size(); ++j) replaced = replaced || SameValue(written[i], written[j]);
    if (!replaced) CheckReadsBack(written[i]);
  }
  return 0;
}
