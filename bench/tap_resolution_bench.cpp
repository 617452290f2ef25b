// One tap's resolution on the simulated device with a current hotspot cache,
// for panels of 10, 100 and 1,000 hotspots (bench_device.h), beside reading
// the same three files (main settings, cache, definition) once.
#include "bench/bench_device.h"
#include "platform/common/wide_text.h"
#include "platform/platform.h"
#include "tapdispatch/invocation_context.h"
#include "tapdispatch/tap_resolution.h"

#include <benchmark/benchmark.h>

#include <cwchar>

namespace {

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
    benchmark::DoNotOptimize(settings.Load(kBenchSettingsPath));
    benchmark::DoNotOptimize(cache.Load(kBenchCachePath));
    benchmark::DoNotOptimize(definition.Load(kBenchDefinitionPath));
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
