// A rebuild of the hotspot cache for layouts of 10 to 10,000 images, beside
// its floor: reading the same file and parsing it with libxml2, nothing else.
// The collection of entries is measured on its own too, once through
// IniStore::SetValue (a linear lookup per image) and once through the
// builder's indexed collector.
#include <benchmark/benchmark.h>
#include <libxml/parser.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "layoutcache/hotspot_cache_builder.h"
#include "layoutcache/hotspot_collector.h"
#include "platform/common/wide_text.h"
#include "platform/platform.h"
#include "platform/sim/sim_device_state.h"
#include "settings/ini_store.h"

namespace fs = std::filesystem;

namespace {

const wchar_t kLayoutPath[] = L"\\Windows\\Layout_480x800.cpr";
const wchar_t kCachePath[] = L"\\Windows\\Notes_480x800.dat";

void WriteHostFile(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// A throw-away simulated device holding nothing but an empty file system.
struct BenchDevice {
  // The process id in the folder name keeps benchmark processes that run at the same time apart. A
  // device that does not open ends the process, so no benchmark goes on without one.
  BenchDevice() {
    folder = fs::temp_directory_path() / ("orva-bench-" + std::to_string(getpid()));
    WriteHostFile(folder / ".orva-state", "");
    WriteHostFile(folder / "registry.reg", "Windows Registry Editor Version 5.00\r\n\r\n");
    WriteHostFile(folder / "device.ini", "[Screen]\r\nWidth=480\r\nHeight=800\r\n");
    fs::create_directories(folder / "fs" / "Windows");
    std::string error;
    if (!SimOpenDevice(folder.string(), "Orvalink", &error)) {
      fprintf(stderr, "bench device: %s\n", error.c_str());
      exit(1);
    }
  }
  ~BenchDevice() { fs::remove_all(folder); }
  fs::path folder;
};

// The device is created on the first call and shared by the benchmarks that need files; its folder
// is removed when the process exits normally. The collection benchmarks never call this, so they
// run without a device.
BenchDevice& Device() {
  static BenchDevice device;
  return device;
}

// Images step by one pixel, 480 to a row, so they overlap but no two share a corner: image 481 has
// Left 1 and Top 1.
std::string LayoutWithImages(int images) {
  std::string text =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Layout>\n"
      "  <TitaniumListView ID=\"HomeNav\"><Layer ID=\"Focus\" Height=\"140\"/></TitaniumListView>\n"
      "  <Layer ID=\"NotesExpanded\">\n    <Layer ID=\"Page\">\n";
  for (int i = 0; i < images; ++i) {
    text += "      <Image ID=\"Image" + std::to_string(i) + "\" Left=\"" + std::to_string(i % 480) +
            "\" Top=\"" + std::to_string(i / 480) + "\" Width=\"40\" Height=\"30\"/>\n";
  }
  return text + "    </Layer>\n  </Layer>\n</Layout>\n";
}

// Overwrites the layout of the previous size, as all sizes share one path. It must run before the
// timed loop, both to keep the writing out of the measure and because it is what opens the device.
void PrepareLayout(int images) {
  WriteHostFile(Device().folder / "fs" / "Windows" / "Layout_480x800.cpr", LayoutWithImages(images));
}

const HotspotCacheRequest kRequest{kLayoutPath, kCachePath, L"Notes", L"NotesExpanded"};

void BM_Rebuild(benchmark::State& state) {
  PrepareLayout(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    // The removal lies inside the timed loop, so its cost is part of the measured rebuild.
    RemoveDeviceFile(kCachePath);  // a missing cache always rebuilds
    BuildHotspotCache(kRequest);
  }
  state.SetComplexityN(state.range(0));
}

// Times open, read, parse and free together; freeing each document in the loop also keeps memory
// from growing with the iterations.
void BM_ParseFloor(benchmark::State& state) {
  PrepareLayout(static_cast<int>(state.range(0)));
  // Allocated once, outside the timing. An image line takes under 80 bytes, so the largest layout,
  // 10,000 images, stays below 1 MB and fits.
  std::vector<char> bytes(4u << 20);
  for (auto _ : state) {
    FILE* file = OpenDeviceFile(kLayoutPath, "rb");
    size_t size = fread(bytes.data(), 1, bytes.size(), file);
    fclose(file);
    xmlDocPtr document = xmlReadMemory(bytes.data(), static_cast<int>(size), nullptr, nullptr,
                                       XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    benchmark::DoNotOptimize(document);
    xmlFreeDoc(document);
  }
  state.SetComplexityN(state.range(0));
}

// The ids are distinct, so every insertion adds a new entry and none replaces an earlier one.
// Building them before the loop keeps string formatting out of the timing.
std::vector<std::wstring> Ids(int count) {
  std::vector<std::wstring> ids;
  for (int i = 0; i < count; ++i) ids.push_back(L"Image" + std::to_wstring(i));
  return ids;
}

// Each iteration fills a new store, so the lookups start from empty every time. As the store
// grows, so does each lookup: the total work rises with the square of the count.
void BM_CollectWithSetValue(benchmark::State& state) {
  const std::vector<std::wstring> ids = Ids(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    IniStore store;
    for (const std::wstring& id : ids) store.SetValue(id.c_str(), L"1,2,40,30", id.c_str());
    benchmark::DoNotOptimize(store.Entries().data());
  }
  state.SetComplexityN(state.range(0));
}

// Takes the same ids and rectangle as the SetValue run, but the rectangle goes in as four numbers
// instead of ready text. The collector is new in each iteration too.
void BM_CollectWithIndex(benchmark::State& state) {
  const std::vector<std::wstring> ids = Ids(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    HotspotCollector collector;
    for (const std::wstring& id : ids) collector.Set(id, 1, 2, 40, 30);
    benchmark::DoNotOptimize(collector.Hotspots().data());
  }
  state.SetComplexityN(state.range(0));
}

}  // namespace

// The sizes are 10, 100, 1,000 and 10,000. Complexity fits a growth curve to the times, using the
// count each benchmark hands to SetComplexityN.
BENCHMARK(BM_Rebuild)->RangeMultiplier(10)->Range(10, 10000)->Unit(benchmark::kMicrosecond)->Complexity();
BENCHMARK(BM_ParseFloor)->RangeMultiplier(10)->Range(10, 10000)->Unit(benchmark::kMicrosecond)->Complexity();
BENCHMARK(BM_CollectWithSetValue)->RangeMultiplier(10)->Range(10, 10000)->Unit(benchmark::kMicrosecond)->Complexity();
BENCHMARK(BM_CollectWithIndex)->RangeMultiplier(10)->Range(10, 10000)->Unit(benchmark::kMicrosecond)->Complexity();

BENCHMARK_MAIN();
