// One tap's resolution on the simulated device with a current hotspot cache,
// for panels of 10, 100 and 1,000 hotspots, beside the floor: reading the same
// three files (main settings, cache, definition) once.
//
// The tap hits the hotspot that the cache file lists last, so the scan walks
// every line; the hit hotspot shows an image and is defined in the panel
// folder's definition file, which holds one action per hotspot.
#include "platform/common/wide_text.h"
#include "platform/platform.h"
#include "platform/sim/sim_device_state.h"
#include "tapdispatch/invocation_context.h"
#include "tapdispatch/tap_resolution.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

constexpr int kColumns = 40;
constexpr int kCell = 12;

void WriteBytes(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::string HotspotName(int i) { return "Hotspot" + std::to_string(i); }

std::string Layout(int hotspots) {
  std::string xml =
      "<Layout><TitaniumListView ID=\"HomeNav\"><Layer ID=\"Focus\" Height=\"140\"/>"
      "</TitaniumListView><Layer ID=\"NotesExpanded\"><Layer ID=\"Page\">\r\n";
  for (int i = 0; i < hotspots; ++i) {
    xml += "<Image ID=\"" + HotspotName(i) + "\" Left=\"" + std::to_string((i % kColumns) * kCell) +
           "\" Top=\"" + std::to_string((i / kColumns) * kCell) + "\" Width=\"10\" Height=\"10\"/>\r\n";
  }
  return xml + "</Layer></Layer></Layout>\r\n";
}

std::string Definition(int hotspots) {
  std::string text = "[Page1]\r\ndefault=\\Windows\\default.exe\r\n";
  for (int i = 0; i < hotspots; ++i) {
    text += HotspotName(i) + "=\\Windows\\app" + std::to_string(i) + ".exe\r\n";
  }
  return text;
}

// Only the hit hotspot's image value is in the registry: the tap reads no
// other, and the simulated registry is parsed whole on every call, which
// would make the registry's size, not the tap, the measured quantity.
std::string RegistryProfile() {
  std::string reg =
      "Windows Registry Editor Version 5.00\r\n\r\n"
      "[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\CHome]\r\n\"CPRFile\"=\"Layout\"\r\n\r\n"
      "[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\CHome\\Notes]\r\n\"Pages\"=\"Page1\"\r\n\r\n"
      "[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\CHome\\Notes\\Page1]\r\n";
  return reg + "\"" + HotspotName(0) + "\"=\"icon.png\"\r\n";
}

// A fresh state folder per panel size; the layout file is dated an hour back
// so that the cache written by the first tap is current from then on.
class BenchDevice {
 public:
  explicit BenchDevice(int hotspots) {
    const char* tmp = getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr && tmp[0] != 0 ? tmp : "/tmp") + "/orva-bench-XXXXXX";
    folder_ = mkdtemp(pattern.data()) != nullptr ? pattern : "";
    const fs::path root(folder_);
    WriteBytes(root / ".orva-state", "");
    WriteBytes(root / "registry.reg", RegistryProfile());
    WriteBytes(root / "device.ini",
               "[Screen]\r\nWidth=480\r\nHeight=800\r\n[Program]\r\n"
               "Orvalink=\\Program Files\\Orvalink\\Orvalink.exe\r\n"
               "[Folders]\r\nProgramFiles=\\Program Files\r\nWindows=\\Windows\r\n");
    WriteBytes(root / "fs/Program Files/Orvalink/Orvalink.ini", "[Offsets]\r\n480x800=0\r\n");
    WriteBytes(root / "fs/Program Files/Notes/Notes.orv", Definition(hotspots));
    const fs::path layout = root / "fs/Windows/Layout_480x800.cpr";
    WriteBytes(layout, Layout(hotspots));
    fs::last_write_time(layout, fs::file_time_type::clock::now() - std::chrono::hours(1));
    std::string error;
    opened_ = !folder_.empty() && SimOpenDevice(folder_, "Orvalink", &error);
  }
  ~BenchDevice() {
    std::error_code ignored;
    if (!folder_.empty()) fs::remove_all(folder_, ignored);
  }
  bool opened() const { return opened_; }

 private:
  std::string folder_;
  bool opened_ = false;
};

// What start-up leaves in the context before the tap form runs.
void StartTap() {
  ResetInvocationContext();
  CopyText(gContext.programFolder, kFolderCapacity, L"\\Program Files\\Orvalink\\");
  CopyText(gContext.mainSettingsPath, kFolderCapacity, L"\\Program Files\\Orvalink\\Orvalink.ini");
  CopyText(gContext.programFilesFolder, kFolderCapacity, L"\\Program Files");
  gContext.mainSettings.Load(gContext.mainSettingsPath);
  gContext.screenWidth = 480;
  gContext.screenHeight = 800;
  CopyText(gContext.resolutionTag, kResolutionTagCapacity, L"480x800");
  CopyText(gContext.panelName, kTextCapacity, L"Notes");
  CopyText(gContext.pageName, kTextCapacity, L"Page1");
  gContext.stylus = POINT{5, 335};  // y 5 after the titanium correction: Hotspot0
}

void BM_ResolveTap(benchmark::State& state) {
  BenchDevice device(static_cast<int>(state.range(0)));
  if (!device.opened()) {
    state.SkipWithError("cannot open the bench device");
    return;
  }
  TapResult result;
  StartTap();
  if (!ResolveTap(result) || std::wcscmp(result.hotspotId, L"Hotspot0") != 0) {
    state.SkipWithError("the tap did not hit Hotspot0");
    return;
  }
  for (auto _ : state) {
    StartTap();
    benchmark::DoNotOptimize(ResolveTap(result));
  }
}

void BM_ReadThreeFiles(benchmark::State& state) {
  BenchDevice device(static_cast<int>(state.range(0)));
  if (!device.opened()) {
    state.SkipWithError("cannot open the bench device");
    return;
  }
  TapResult result;
  StartTap();
  ResolveTap(result);  // writes the cache file
  IniFile settings, cache, definition;
  for (auto _ : state) {
    benchmark::DoNotOptimize(settings.Load(L"\\Program Files\\Orvalink\\Orvalink.ini"));
    benchmark::DoNotOptimize(cache.Load(L"\\Program Files\\Orvalink\\Notes_480x800.dat"));
    benchmark::DoNotOptimize(definition.Load(L"\\Program Files\\Notes\\Notes.orv"));
  }
}

// The registry calls of the same tap alone: the simulated registry is a text
// file read whole on every call, so this part says more about the simulator
// than about the tap.
void BM_TapRegistryCalls(benchmark::State& state) {
  BenchDevice device(static_cast<int>(state.range(0)));
  if (!device.opened()) {
    state.SkipWithError("cannot open the bench device");
    return;
  }
  RegistryHelper registry;
  const wchar_t* panel = L"Software\\Microsoft\\CHome\\Notes";
  const wchar_t* page = L"Software\\Microsoft\\CHome\\Notes\\Page1";
  for (auto _ : state) {
    registry.ReadString(HKEY_LOCAL_MACHINE, L"Software\\Microsoft\\CHome", L"CPRFile");
    registry.WriteString(HKEY_LOCAL_MACHINE, panel, L"OrvalinkPage", L"Page1");
    registry.ReadString(HKEY_LOCAL_MACHINE, page, L"Hotspot0");
    registry.ReadString(HKEY_LOCAL_MACHINE, panel, L"Path");
    registry.ReadString(HKEY_LOCAL_MACHINE, panel, L"Skin");
    benchmark::DoNotOptimize(registry.ReadString(HKEY_LOCAL_MACHINE, page, L"ACTIONURLORV"));
  }
}

}  // namespace

BENCHMARK(BM_ResolveTap)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReadThreeFiles)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TapRegistryCalls)->Arg(10)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
