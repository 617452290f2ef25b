#include "tests/support/test_device.h"

#include "platform/platform.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A test device that cannot be set up is a fault of the test itself: say why
// and stop the test program at once.
[[noreturn]] void GiveUp(const std::string& why) {
  fprintf(stderr, "TestDevice: %s\n", why.c_str());
  fflush(stderr);
  std::abort();
}

// The path as UTF-8 text (a char8_t string from C++20 on).
std::string Utf8(const fs::path& path) {
  const auto text = path.u8string();
  return std::string(text.begin(), text.end());
}

std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const fs::path& path, const std::string& bytes) {
  std::error_code ignored;
  fs::create_directories(path.parent_path(), ignored);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), std::streamsize(bytes.size()));
  if (!out) GiveUp("cannot write test file " + Utf8(path));
}

}  // namespace

#if defined(_WIN32)

// Under Wine: device paths are taken relative to drive C:. A test may only
// write files it creates itself, never replace a file that was there before
// (such as one of Wine's own), and the files it created are removed at the end.
// Windows has no state folder, so folder_ lists the created files there, one
// UTF-8 path per line.
namespace {

fs::path HostPath(const std::wstring& devicePath) {
  std::wstring path = devicePath;
  if (path.empty() || path[0] != L'\\') path = L"\\" + path;
  return fs::path(L"C:" + path);
}

}  // namespace

// Orvalink's folder exists on every device it is installed on, as on the
// host's test device; Wine's fresh prefix has none, and a cache written there
// would fail. It stays afterwards, as the prefix's own folders do.
TestDevice::TestDevice() {
  std::error_code ignored;
  fs::create_directories(HostPath(L"\\Program Files\\Orvalink"), ignored);
}

// A created file that cannot be removed is still open somewhere (a handle
// the code under test leaked): the test program stops with that message.
TestDevice::~TestDevice() {
  std::istringstream created(folder_);
  std::string line;
  while (std::getline(created, line)) {
    std::error_code error;
    if (!fs::remove(fs::u8path(line), error) && error) {
      GiveUp("cannot remove " + line + " at the end of the test (" + error.message() + "): is it still open?");
    }
  }
  size_t start = 0;
  while (start < keysToDelete_.size()) {
    size_t end = keysToDelete_.find(L'\n', start);
    if (end == std::wstring::npos) end = keysToDelete_.size();
    std::wstring entry = keysToDelete_.substr(start, end - start);
    start = end + 1;
    size_t slash = entry.find(L'\\');
    if (slash == std::wstring::npos) continue;
    std::wstring root = entry.substr(0, slash), path = entry.substr(slash + 1);
    HKEY rootKey = root == L"HKCU" ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
    if (!path.empty()) RegDeleteTreeW(rootKey, path.c_str());
    if (!path.empty()) RegDeleteKeyW(rootKey, path.c_str());
  }
}

void TestDevice::WriteFile(const std::wstring& devicePath, const std::string& bytes) {
  fs::path path = HostPath(devicePath);
  std::string key = Utf8(path) + "\n";
  bool ours = folder_.find(key) != std::string::npos;
  if (!ours && fs::exists(path)) {
    GiveUp("refusing to replace a file the test did not create: " + Utf8(path));
  }
  WriteBytes(path, bytes);
  if (!ours) folder_ += key;
}

void TestDevice::ForgetKeyAfterwards(const std::wstring& rootAndPath) {
  keysToDelete_ += rootAndPath + L"\n";
}

std::string TestDevice::StateFolder() const { return ""; }
void TestDevice::SetSetting(const std::string&, const std::string&, const std::string&) {}
std::string TestDevice::Trace() const { return ""; }

#else

#include "platform/common/text_decode.h"
#include "platform/sim/sim_device_state.h"

namespace {

const char kDeviceIni[] =
    "[Screen]\r\nWidth=480\r\nHeight=800\r\n\r\n"
    "[Stylus]\r\nX=0\r\nY=0\r\n\r\n"
    "[Program]\r\nOrvalink=\\Program Files\\Orvalink\\Orvalink.exe\r\n"
    "TovianRefresh=\\Program Files\\Orvalink\\TovianRefresh.exe\r\n\r\n"
    "[Folders]\r\nProgramFiles=\\Program Files\r\nWindows=\\Windows\r\n"
    "MyMusic=\\My Documents\\My Music\r\nMyVideo=\\My Documents\\My Video\r\n"
    "MyPictures=\\My Documents\\My Pictures\r\n";

const char* const kDeviceFolders[] = {"Program Files/Orvalink", "Windows", "My Documents/My Music",
                                      "My Documents/My Video", "My Documents/My Pictures"};

fs::path HostPath(const std::wstring& devicePath) {
  std::string host;
  if (!SimMapPath(devicePath.c_str(), &host)) {
    GiveUp("not a device path inside the device: " + EncodeUtf8(devicePath));
  }
  return fs::path(host);
}

void OpenOrFail(const std::string& folder) {
  std::string error;
  if (!SimOpenDevice(folder, "Orvalink", &error)) GiveUp(error);
}

}  // namespace

TestDevice::TestDevice() {
  const char* tmp = getenv("TMPDIR");
  std::string pattern = std::string(tmp != nullptr && tmp[0] != 0 ? tmp : "/tmp") + "/orva-test-XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back(0);
  if (mkdtemp(name.data()) == nullptr) GiveUp("cannot create a device folder in " + pattern);
  folder_ = name.data();
  fs::path root(folder_);
  WriteBytes(root / ".orva-state", "");
  WriteBytes(root / "registry.reg", "Windows Registry Editor Version 5.00\r\n\r\n");
  WriteBytes(root / "device.ini", kDeviceIni);
  for (const char* folder : kDeviceFolders) fs::create_directories(root / "fs" / folder);
  OpenOrFail(folder_);
}

TestDevice::~TestDevice() {
  if (folder_.empty()) return;
  std::error_code ignored;
  // A newer TestDevice may already have opened its own folder: leave that one.
  if (SimDeviceIsOpen() && fs::equivalent(SimStateFolder(), folder_, ignored)) SimCloseDevice();
  fs::remove_all(folder_, ignored);
}

void TestDevice::WriteFile(const std::wstring& devicePath, const std::string& bytes) {
  WriteBytes(HostPath(devicePath), bytes);
}

void TestDevice::ForgetKeyAfterwards(const std::wstring& rootAndPath) {
  (void)rootAndPath;  // the whole device goes away with the test
}

std::string TestDevice::StateFolder() const { return folder_; }

void TestDevice::SetSetting(const std::string& section, const std::string& key, const std::string& value) {
  if (!SimWriteSetting(section, key, value)) GiveUp("cannot write device.ini of " + folder_);
  OpenOrFail(folder_);
}

std::string TestDevice::Trace() const { return ReadBytes(fs::path(folder_) / "trace.log"); }

#endif

// Both builds: device paths map to host files through HostPath.
std::string TestDevice::ReadFile(const std::wstring& devicePath) const {
  return ReadBytes(HostPath(devicePath));
}

bool TestDevice::FileExists(const std::wstring& devicePath) const {
  return fs::is_regular_file(HostPath(devicePath));
}

void TestDevice::RemoveFile(const std::wstring& devicePath) {
  std::error_code ignored;
  fs::remove(HostPath(devicePath), ignored);
}
