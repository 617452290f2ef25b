// tap_cost WHAT ENTRIES [--repeat N]: one measured piece of work on a bench
// device (bench_device.h) of ENTRIES hotspots, for scripts/bench.
//
//   tap        a whole cached tap: the program entry from its command line
//              "Notes Page1" to the launch, as the device runs it
//   tap-floor  the floor of a tap: reading the same three files (main
//              settings, cache, definition) and splitting their lines at "="
//   ini        loading the panel definition file (ENTRIES + 1 entries) into
//              an IniFile and looking up the key of its last line, so that
//              the lookup reads every line
//   ini-table  loading that file and tabling every entry (what a section
//              walk or a caller of Entries pays)
//   ini-floor  reading that file and splitting its lines at "="
//   teardown   a cached tap, then the process exit
//
// The floors read each file as the system does (the device's file, its size,
// one uninitialised buffer, one fread) and split it with memchr over the
// bytes as read: the line end, then the first "=" inside the line. Nothing
// cheaper finds every key and value of a file: each byte is looked at once
// by the C library's fastest scan, nothing is copied, decoded or kept.
//
// The measured work runs inside orva_bench_measured, so that callgrind can
// count it alone (--collect-atstart=no --toggle-collect=orva_bench_measured);
// "teardown" is counted with --toggle-collect=exit. With --repeat N the work
// runs N times and the median wall time is printed in microseconds. The same
// source built with heap_peak.cpp is tap_peak, which prints the work's heap
// peak in bytes (heap_peak.h).
#include "bench/bench_device.h"
#include "bench/bench_runs.h"
#include "bench/heap_peak.h"
#include "platform/platform.h"
#include "settings/ini_store.h"
#include "tapdispatch/invocation_context.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <memory>
#include <string>
#include <vector>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR commandLine, int);

namespace {

enum class Work { kTap, kTapFloor, kIni, kIniTable, kIniFloor, kTeardown };

// The floor's reader: the whole file in one buffer, then each line split at
// its first "=". Returns the number of pairs plus the lengths of their keys
// and values, so that no part of the split can be left out by the compiler.
size_t SplitFile(const wchar_t* path) {
  FILE* file = OpenDeviceFile(path, "rb");
  if (file == nullptr) return 0;
  fseek(file, 0, SEEK_END);
  const long size = ftell(file);
  fseek(file, 0, SEEK_SET);
  std::unique_ptr<char[]> bytes(new char[size > 0 ? size_t(size) : 1]);
  const size_t got = fread(bytes.get(), 1, size > 0 ? size_t(size) : 0, file);
  fclose(file);
  size_t split = 0;
  const char* p = bytes.get();
  const char* const end = p + got;
  while (p < end) {
    const char* newline = static_cast<const char*>(memchr(p, '\n', size_t(end - p)));
    const char* line_end = newline != nullptr ? newline : end;
    const char* equals = static_cast<const char*>(memchr(p, '=', size_t(line_end - p)));
    if (equals != nullptr) split += 1 + size_t(equals - p) + size_t(line_end - equals - 1);
    p = line_end + 1;
  }
  return split;
}

// Never destroyed, so that the exit counted by "teardown" runs only the
// system's own teardown.
std::vector<wchar_t>& gCommandLine = *new std::vector<wchar_t>;
IniFile& gLoaded = *new IniFile;
std::wstring& gLastKey = *new std::wstring;  // of the definition file's last line

// The run's bench device, removed by the first exit handler registered, so
// that it goes after everything the system registered ("teardown" ends with
// exit()), and its folder never stays behind in /tmp.
BenchDevice* gDevice = nullptr;

void RemoveBenchDevice() {
  delete gDevice;
  gDevice = nullptr;
}

}  // namespace

extern "C" __attribute__((noinline)) size_t orva_bench_measured(int work) {
  switch (Work(work)) {
    case Work::kTap:
    case Work::kTeardown:
      return size_t(wWinMain(nullptr, nullptr, gCommandLine.data(), 0));
    case Work::kTapFloor:
      return SplitFile(kBenchSettingsPath) + SplitFile(kBenchCachePath) + SplitFile(kBenchDefinitionPath);
    case Work::kIni:
      return gLoaded.Load(kBenchDefinitionPath) && gLoaded.HasEntry(L"Page1", gLastKey.c_str()) ? 1 : 0;
    case Work::kIniTable:
      return gLoaded.Load(kBenchDefinitionPath) ? gLoaded.Entries().size() : 0;
    case Work::kIniFloor:
      return SplitFile(kBenchDefinitionPath);
  }
  return 0;
}

namespace {

const NamedWork<Work> kWorks[] = {{"tap", Work::kTap},
                                  {"tap-floor", Work::kTapFloor},
                                  {"ini", Work::kIni},
                                  {"ini-table", Work::kIniTable},
                                  {"ini-floor", Work::kIniFloor},
                                  {"teardown", Work::kTeardown}};

// Each run starts from the state of a new process.
void Prepare() {
  ResetInvocationContext();
  static const wchar_t kArguments[] = L"Notes Page1";
  gCommandLine.assign(kArguments, kArguments + wcslen(kArguments) + 1);
}

size_t RunOnce(Work work) {
  Prepare();
  return orva_bench_measured(int(work));
}

// A tap outside the measured function.
void TapUnmeasured() {
  Prepare();
  wWinMain(nullptr, nullptr, gCommandLine.data(), 0);
}

}  // namespace

int main(int argc, char** argv) {
  BenchArguments<Work> arguments;
  if (!ParseBenchArguments(argc, argv, kWorks,
                           "tap_cost tap|tap-floor|ini|ini-table|ini-floor|teardown ENTRIES [--repeat N]", &arguments))
    return 2;
  const Work work = arguments.work;
  const int entries = arguments.size;
  const int repeat = arguments.repeat;
  gDevice = new BenchDevice(entries);
  const std::string lastKey = BenchHotspotName(entries - 1);
  gLastKey.assign(lastKey.begin(), lastKey.end());
  atexit(RemoveBenchDevice);
  if (!gDevice->opened()) {
    fprintf(stderr, "tap_cost: cannot open a bench device\n");
    return 1;
  }
  TapUnmeasured();  // writes the hotspot cache: every later tap finds it current
  if (work == Work::kTeardown) {
    TapUnmeasured();
    exit(0);  // what the system's code does at exit is what is counted
  }
#if defined(ORVA_BENCH_HEAP_PEAK)
  Prepare();
  HeapPeakStart();
  orva_bench_measured(int(work));
  printf("heap_peak_bytes %zu\n", HeapPeakBytes());
  return 0;
#endif
  if (repeat == 0) {
    printf("result %zu\n", RunOnce(work));
    return 0;
  }
  printf("median_us %.3f\n", MedianMicros(repeat, Prepare, [work] { orva_bench_measured(int(work)); }));
  return 0;
}
