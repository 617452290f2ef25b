#include "tools/author/author_device.h"

#include "platform/common/text_decode.h"
#include "platform/device_files.h"
#include "platform/sim/sim_device_state.h"
#include "platform/sim/whole_file.h"
#include "tapdispatch/invocation_context.h"

namespace {

std::string gProfile;
RegDocument gRegistry;

std::string WithoutSlash(std::string folder) {
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

}  // namespace

bool OpenAuthorDevice(const std::string& state, const std::string& profile, std::string* error) {
  if (!SimOpenDevice(state, "Orvalink", error)) return false;
  gProfile = WithoutSlash(profile.empty() ? state : profile);
  std::string bytes;
  RegParseError parseError;
  if (!ReadWholeFile(SimStateFolder() + "/registry.reg", &bytes, 64u << 20) ||
      !ParseRegBytes(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), &gRegistry, &parseError)) {
    *error = "registry.reg cannot be read (line " + std::to_string(parseError.line) + ": " + parseError.what + ")";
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

bool ReadDeviceText(const std::wstring& devicePath, std::wstring* text) {
  return ReadDeviceTextFile(devicePath.c_str(), *text);
}

const RegDocument& DeviceRegistry() { return gRegistry; }

const RegKey* DeviceRegistryKey(const std::wstring& hklmPath) {
  return FindRegKey(gRegistry, L"HKEY_LOCAL_MACHINE\\" + hklmPath);
}
