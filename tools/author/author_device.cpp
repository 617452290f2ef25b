/*
 * Opens a copied device profile as the simulated device, keeps its parsed registry, and turns
 * device paths into names of the profile's own files. OpenAuthorDevice comes first: it sets the
 * profile path and the registry document that the path and registry functions below read. Mistakes
 * in device.ini or registry.reg become findings under the profile's path, while other failures to
 * open come back in error alone.
 */
#include "tools/author/author_device.h"

#include "platform/common/text_decode.h"
#include "platform/device_files.h"
#include "platform/sim/sim_device_state.h"
#include "platform/sim/whole_file.h"
#include "tapdispatch/invocation_context.h"

#include <filesystem>

namespace {

// Kept without a trailing slash, since names are made by appending "/fs" or "/registry.reg". It is
// set before the device opens, so a failed open can still name the profile's file.
std::string gProfile;
RegDocument gRegistry;

// The simulated device names a device.ini mistake as "...device.ini:<line>:
// <what>" (platform/sim/sim_device_state.cpp).
bool DeviceIniMistake(const std::string& error, int* line, std::string* what) {
  const std::string mark = "device.ini:";
  const size_t at = error.find(mark);
  if (at == std::string::npos) return false;
  size_t end = at + mark.size();
  *line = 0;
  // The bound keeps the number within int: the last step starts below 16777216 and ends at
  // 167772159 at most. Digits left over then fail the ": " test below.
  while (end < error.size() && error[end] >= '0' && error[end] <= '9' && *line < 1 << 24) {
    *line = *line * 10 + (error[end++] - '0');
  }
  if (*line == 0 || error.compare(end, 2, ": ") != 0) return false;
  *what = error.substr(end + 2);
  return true;
}

std::string WithoutSlash(std::string folder) {
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

}  // namespace

bool OpenAuthorDevice(const std::string& state, const std::string& profile, Findings* problems, std::string* error) {
  gProfile = WithoutSlash(profile.empty() ? state : profile);
  if (!SimOpenDevice(state, "Orvalink", error)) {
    int line = 0;
    std::string what;
    // With no finding added, the caller knows to print error instead.
    if (!DeviceIniMistake(*error, &line, &what)) return false;
    problems->Add(gProfile + "/device.ini", line, Severity::kError,
                  DecodeUtf8(what) + L": the simulated device does not start");
    return false;
  }
  std::string bytes;
  RegParseError parseError;
  const std::string path = SimStateFolder() + "/registry.reg";
  if (!ReadWholeFile(path, &bytes, 64u << 20)) {
    problems->Add(ProfileRegistryFile(), 0, Severity::kError,
                  L"the registry profile cannot be read (missing, or over 64 MiB): the device has no registry");
    return false;
  }
  if (!ParseRegBytes(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), &gRegistry, &parseError)) {
    problems->Add(ProfileRegistryFile(), static_cast<int>(parseError.line), Severity::kError,
                  DecodeUtf8(parseError.what) +
                      L": the device refuses the whole registry profile, so no key can be read (no layout, no "
                      L"panels, every tap does nothing)");
    return false;
  }
  return true;
}

void StartAuthorContext() {
  ResetInvocationContext();
  InitInvocationContext(L"Orvalink", 0, nullptr);
  FetchSpecialFolders();  // the tools read them directly
  gContext.mainSettings.Load(gContext.mainSettingsPath);
  TakeScreenSize();
}

// With the state in /s and the profile in /p, a path mapped to /s/fs/a.ini is named /p/fs/a.ini;
// one mapped to /t/a.ini keeps its device form.
std::string ProfileFile(const std::wstring& devicePath) {
  std::string host;
  const std::string fs = WithoutSlash(SimStateFolder()) + "/fs";
  if (!SimMapPath(devicePath.c_str(), &host) || host.compare(0, fs.size(), fs) != 0) return EncodeUtf8(devicePath);
  return gProfile + "/fs" + host.substr(fs.size());
}

std::string ProfileRegistryFile() { return gProfile + "/registry.reg"; }

bool DeviceFileExists(const std::wstring& devicePath) {
  FILE* file = OpenDeviceFile(devicePath.c_str(), "rb");
  if (file == nullptr) return false;
  std::fclose(file);
  return true;
}

bool DeviceFolderExists(const std::wstring& devicePath) {
  std::string host;
  std::error_code error;
  // This overload reports trouble by returning false instead of throwing, so a missing folder
  // simply counts as absent.
  return SimMapPath(devicePath.c_str(), &host) && std::filesystem::is_directory(host, error);
}

bool ReadDeviceText(const std::wstring& devicePath, std::wstring* text) {
  return ReadDeviceTextFile(devicePath.c_str(), *text);
}

const RegDocument& DeviceRegistry() { return gRegistry; }

const RegKey* DeviceRegistryKey(const std::wstring& hklmPath) {
  return FindRegKey(gRegistry, L"HKEY_LOCAL_MACHINE\\" + hklmPath);
}
