// tap_cost WHAT ENTRIES [--repeat N]: one measured piece of work on a bench
// device (bench_device.h) of ENTRIES hotspots, for scripts/bench.
//
//   tap        a whole cached tap: the program entry from its command line
//              "Notes Page1" to the launch, as the device runs it
//   tap-floor  the floor of a tap: reading the same three files (main
//              settings, cache, definition) and splitting their lines at "="
//   ini        loading the panel definition file (ENTRIES + 1 entries) into
//              an IniFile
//   ini-floor  reading that file and splitting its lines at "="
//   teardown   a cached tap, then the process exit
//
// The measured work runs inside orva_bench_measured, so that callgrind can
// count it alone (--collect-atstart=no --toggle-collect=orva_bench_measured);
// "teardown" is counted with --toggle-collect=exit. With --repeat N the work
// runs N times and the median wall time is printed in microseconds.
#include "bench/bench_device.h"
#include "bench/bench_runs.h"
#include "platform/platform.h"
#include "settings/ini_store.h"
#include "tapdispatch/invocation_context.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR commandLine, int);

namespace {

enum class Work { kTap, kTapFloor, kIni, kIniFloor, kTeardown };

struct Pair {
  const char* key;
  size_t keyLength;
  const char* value;
  size_t valueLength;
};

// The floor's reader: the whole file in one buffer, then each line split at
// its first "=". Returns the number of pairs.
size_t SplitFile(const wchar_t* path) {
  FILE* file = OpenDeviceFile(path, "rb");
  if (file == nullptr) return 0;
  fseek(file, 0, SEEK_END);
  const long size = ftell(file);
  fseek(file, 0, SEEK_SET);
  std::vector<char> bytes(size > 0 ? size_t(size) : 0);
  const size_t got = fread(bytes.data(), 1, bytes.size(), file);
  fclose(file);
  std::vector<Pair> pairs;
  const char* p = bytes.data();
  const char* end = p + got;
  while (p < end) {
    const char* line = p;
    const char* equals = nullptr;
    for (; p < end && *p != '\n'; ++p) {
      if (*p == '=' && equals == nullptr) equals = p;
    }
    if (equals != nullptr) {
      pairs.push_back(Pair{line, size_t(equals - line), equals + 1, size_t(p - equals - 1)});
    }
    ++p;
  }
  return pairs.size();
}

// Never destroyed, so that the exit counted by "teardown" runs only the
// system's own teardown.
std::vector<wchar_t>& gCommandLine = *new std::vector<wchar_t>;
IniFile& gLoaded = *new IniFile;

}  // namespace

extern "C" __attribute__((noinline)) size_t orva_bench_measured(int work) {
  switch (Work(work)) {
    case Work::kTap:
    case Work::kTeardown:
      return size_t(wWinMain(nullptr, nullptr, gCommandLine.data(), 0));
    case Work::kTapFloor:
      return SplitFile(kBenchSettingsPath) + SplitFile(kBenchCachePath) + SplitFile(kBenchDefinitionPath);
    case Work::kIni:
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
  Work work;
  if (argc < 3 || !ParseWork(argv[1], kWorks, &work)) {
    fprintf(stderr, "usage: tap_cost tap|tap-floor|ini|ini-floor|teardown ENTRIES [--repeat N]\n");
    return 2;
  }
  const int entries = atoi(argv[2]);
  const int repeat = argc >= 5 && strcmp(argv[3], "--repeat") == 0 ? std::max(1, atoi(argv[4])) : 0;
  BenchDevice device(entries);
  if (!device.opened()) {
    fprintf(stderr, "tap_cost: cannot open a bench device\n");
    return 1;
  }
  TapUnmeasured();  // writes the hotspot cache: every later tap finds it current
  if (work == Work::kTeardown) {
    TapUnmeasured();
    exit(0);  // what the process frees at exit is what is counted
  }
  if (repeat == 0) {
    printf("result %zu\n", RunOnce(work));
    return 0;
  }
  printf("median_us %.3f\n", MedianMicros(repeat, Prepare, [work] { orva_bench_measured(int(work)); }));
  return 0;
}
