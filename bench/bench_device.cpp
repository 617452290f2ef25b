/*
 * Writes what a simulated device needs into a fresh temporary folder, then opens that folder as
 * the device. The registry, the device settings and the files under fs are all in place before the
 * open, which comes last. Registry, definition and layout take their hotspot names from
 * BenchHotspotName, so the three agree. The destructor closes the device before it deletes the
 * folder.
 */
#include "bench/bench_device.h"

#include "platform/sim/sim_device_state.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

const wchar_t kBenchSettingsPath[] = L"\\Program Files\\Orvalink\\Orvalink.ini";
const wchar_t kBenchCachePath[] = L"\\Program Files\\Orvalink\\Notes_480x800.dat";
const wchar_t kBenchDefinitionPath[] = L"\\Program Files\\Notes\\Notes.orv";
const wchar_t kBenchLayoutPath[] = L"\\Windows\\Layout_480x800.cpr";

namespace {

void WriteBytes(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Only the hit hotspot's image value is in the registry: the tap reads no
// other, and the registry's size would otherwise be what is measured.
std::string RegistryProfile() {
  return "Windows Registry Editor Version 5.00\r\n\r\n"
         "[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\CHome]\r\n\"CPRFile\"=\"Layout\"\r\n\r\n"
         "[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\CHome\\Notes]\r\n\"Pages\"=\"Page1\"\r\n\r\n"
         "[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\CHome\\Notes\\Page1]\r\n\"" +
         BenchHotspotName(0) + "\"=\"icon.png\"\r\n";
}

}  // namespace

// The default line comes on top of the hotspots: a count of 2 gives three entries, the last being
// Hotspot1=\Windows\app1.exe|-open 1.
std::string BenchDefinition(int hotspots) {
  std::string text = "[Page1]\r\ndefault=\\Windows\\default.exe\r\n";
  for (int i = 0; i < hotspots; ++i) {
    text += BenchHotspotName(i) + "=\\Windows\\app" + std::to_string(i) + ".exe|-open " +
            std::to_string(i) + "\r\n";
  }
  return text;
}

BenchDevice::BenchDevice(int hotspots) {
  // An empty TMPDIR counts as unset; otherwise the folder would be created directly under the root
  // directory.
  const char* tmp = getenv("TMPDIR");
  std::string pattern = std::string(tmp != nullptr && tmp[0] != 0 ? tmp : "/tmp") + "/orva-bench-XXXXXX";
  // mkdtemp replaces the X's inside pattern itself, so pattern then holds the created folder's
  // name. On failure folder_ is empty, opened_ stays false and the destructor deletes nothing.
  folder_ = mkdtemp(pattern.data()) != nullptr ? pattern : "";
  if (folder_.empty()) return;
  const fs::path root(folder_);
  WriteBytes(root / ".orva-state", "");
  WriteBytes(root / "registry.reg", RegistryProfile());
  // Stylus y 335 is y 5 after the titanium correction (800 / 2 - 140 / 2).
  WriteBytes(root / "device.ini",
             "[Screen]\r\nWidth=480\r\nHeight=800\r\n[Stylus]\r\nX=5\r\nY=335\r\n[Program]\r\n"
             "Orvalink=\\Program Files\\Orvalink\\Orvalink.exe\r\n"
             "[Folders]\r\nProgramFiles=\\Program Files\r\nWindows=\\Windows\r\n");
  WriteBytes(root / "fs/Program Files/Orvalink/Orvalink.ini",
             "[Offsets]\r\n480x800=0\r\n[Click]\r\nType=BUTTON\r\n");
  WriteBytes(root / "fs/Program Files/Notes/Notes.orv", BenchDefinition(hotspots));
  const fs::path layout = root / "fs/Windows/Layout_480x800.cpr";
  WriteBytes(layout, BenchLayout(hotspots));
  fs::last_write_time(layout, fs::file_time_type::clock::now() - std::chrono::hours(1));
  std::string error;
  opened_ = SimOpenDevice(folder_, "Orvalink", &error);
}

BenchDevice::~BenchDevice() {
  SimCloseDevice();
  // With an error_code, a failed deletion does not throw out of the destructor.
  std::error_code ignored;
  if (!folder_.empty()) fs::remove_all(folder_, ignored);
}
