// rebuild_cost WHAT IMAGES [--repeat N] [--peak]: one measured piece of work
// on a bench device (bench_device.h) whose layout holds IMAGES images, for
// scripts/bench's rebuild rows.
//
//   rebuild        a rebuild of the hotspot cache: the cache is removed first,
//                  so the builder reads the layout, walks it and writes the
//                  cache, as a tap with a stale cache does
//   rebuild-floor  the floor of a rebuild: reading the layout file and
//                  parsing it with libxml2, then freeing the document
//   load           the XML layer alone: an XmlDocument loads the layout and
//                  is destroyed
//
// The measured work runs inside orva_bench_measured (callgrind:
// --collect-atstart=no --toggle-collect=orva_bench_measured). With --repeat N
// it runs N times and the median wall time is printed in microseconds; with
// --peak it runs once and the process's peak resident memory is printed in
// KiB (run the work and its floor in separate processes).
#include "bench/bench_device.h"
#include "bench/bench_runs.h"
#include "layoutcache/hotspot_cache_builder.h"
#include "layoutcache/xml_document.h"
#include "platform/platform.h"

#include <libxml/parser.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

enum class Work { kRebuild, kRebuildFloor, kLoad };

const wchar_t kCachePath[] = L"\\Windows\\Notes_480x800.dat";

size_t ParseFloor() {
  FILE* file = OpenDeviceFile(kBenchLayoutPath, "rb");
  if (file == nullptr) return 0;
  fseek(file, 0, SEEK_END);
  const long size = ftell(file);
  fseek(file, 0, SEEK_SET);
  std::vector<char> bytes(size > 0 ? size_t(size) : 0);
  const size_t got = fread(bytes.data(), 1, bytes.size(), file);
  fclose(file);
  xmlDocPtr document = xmlReadMemory(bytes.data(), static_cast<int>(got), nullptr, nullptr,
                                     XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  const size_t loaded = document != nullptr ? 1 : 0;
  xmlFreeDoc(document);
  return loaded;
}

}  // namespace

extern "C" __attribute__((noinline)) size_t orva_bench_measured(int work) {
  switch (Work(work)) {
    case Work::kRebuild:
      BuildHotspotCache(HotspotCacheRequest{kBenchLayoutPath, kCachePath, L"Notes", L"NotesExpanded"});
      return 1;
    case Work::kRebuildFloor:
      return ParseFloor();
    case Work::kLoad: {
      XmlDocument document;
      return document.Load(kBenchLayoutPath) ? 1 : 0;
    }
  }
  return 0;
}

namespace {

const NamedWork<Work> kWorks[] = {
    {"rebuild", Work::kRebuild}, {"rebuild-floor", Work::kRebuildFloor}, {"load", Work::kLoad}};

size_t RunOnce(Work work) {
  RemoveDeviceFile(kCachePath);
  return orva_bench_measured(int(work));
}

}  // namespace

int main(int argc, char** argv) {
  Work work;
  if (argc < 3 || !ParseWork(argv[1], kWorks, &work)) {
    fprintf(stderr, "usage: rebuild_cost rebuild|rebuild-floor|load IMAGES [--repeat N] [--peak]\n");
    return 2;
  }
  const int images = atoi(argv[2]);
  int repeat = 0;
  bool peak = false;
  for (int i = 3; i < argc; ++i) {
    if (strcmp(argv[i], "--repeat") == 0 && i + 1 < argc) repeat = std::max(1, atoi(argv[++i]));
    if (strcmp(argv[i], "--peak") == 0) peak = true;
  }
  BenchDevice device(images);
  if (!device.opened()) {
    fprintf(stderr, "rebuild_cost: cannot open a bench device\n");
    return 1;
  }
  xmlInitParser();  // libxml2's one-time set-up is no part of either measure
  if (repeat == 0) {
    printf("result %zu\n", RunOnce(work));
    if (peak) {
      struct rusage usage;
      getrusage(RUSAGE_SELF, &usage);
      printf("peak_kb %ld\n", usage.ru_maxrss);
    }
    return 0;
  }
  printf("median_us %.3f\n", MedianMicros(repeat, [] { RemoveDeviceFile(kCachePath); },
                                           [work] { orva_bench_measured(int(work)); }));
  return 0;
}
