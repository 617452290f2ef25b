// rebuild_cost WHAT IMAGES [--repeat N] [--peak]: one measured piece of work
// on a bench device (bench_device.h) whose layout holds IMAGES images, for
// scripts/bench's rebuild rows.
//
//   rebuild        a rebuild of the hotspot cache: the cache is removed first,
//                  so the builder reads the layout, walks it and writes the
//                  cache, as a tap with a stale cache does
//   rebuild-floor  the floor of a rebuild: reading the layout file and
//                  parsing it with libxml2, then freeing the document. The
//                  file is read as the system reads it (one buffer of its
//                  size, one fread, not zero-filled first) and parsed with
//                  exactly the system's encoding and options, so libxml2
//                  builds the same tree (no blank text nodes, compact
//                  strings); the bytes are freed before the document, as the
//                  system frees them, which spares the allocator a merge of
//                  the freed tree. Nothing cheaper has the layout as a tree.
//   load           the XML layer alone: an XmlDocument loads the layout and
//                  is destroyed
//
// The measured work runs inside orva_bench_measured (callgrind:
// --collect-atstart=no --toggle-collect=orva_bench_measured). With --repeat N
// it runs N times and the median wall time is printed in microseconds. The
// same source built with heap_peak.cpp is rebuild_peak, which prints the
// work's heap peak in bytes (heap_peak.h).
#include "bench/bench_device.h"
#include "bench/bench_runs.h"
#include "bench/heap_peak.h"
#include "layoutcache/hotspot_cache_builder.h"
#include "layoutcache/xml_document.h"
#include "platform/platform.h"

#include <libxml/parser.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

enum class Work { kRebuild, kRebuildFloor, kLoad };

const wchar_t kCachePath[] = L"\\Windows\\Notes_480x800.dat";

size_t ParseFloor() {
  FILE* file = OpenDeviceFile(kBenchLayoutPath, "rb");
  if (file == nullptr) return 0;
  fseek(file, 0, SEEK_END);
  const long size = ftell(file);
  fseek(file, 0, SEEK_SET);
  std::unique_ptr<char[]> bytes(new char[size > 0 ? size_t(size) : 1]);
  const size_t got = fread(bytes.get(), 1, size > 0 ? size_t(size) : 0, file);
  fclose(file);
  xmlDocPtr document = xmlReadMemory(bytes.get(), static_cast<int>(got), nullptr, "UTF-8",
                                     XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING |
                                         XML_PARSE_COMPACT | XML_PARSE_NOBLANKS);
  bytes.reset();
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
  BenchArguments<Work> arguments;
  if (!ParseBenchArguments(argc, argv, kWorks,
                           "rebuild_cost rebuild|rebuild-floor|load IMAGES [--repeat N]", &arguments))
    return 2;
  const Work work = arguments.work;
  const int images = arguments.size;
  const int repeat = arguments.repeat;
  BenchDevice device(images);
  if (!device.opened()) {
    fprintf(stderr, "rebuild_cost: cannot open a bench device\n");
    return 1;
  }
  xmlInitParser();  // libxml2's one-time set-up is no part of either measure
#if defined(ORVA_BENCH_HEAP_PEAK)
  RemoveDeviceFile(kCachePath);
  HeapPeakStart();
  orva_bench_measured(int(work));
  printf("heap_peak_bytes %zu\n", HeapPeakBytes());
  return 0;
#endif
  if (repeat == 0) {
    printf("result %zu\n", RunOnce(work));
    return 0;
  }
  printf("median_us %.3f\n", MedianMicros(repeat, [] { RemoveDeviceFile(kCachePath); },
                                           [work] { orva_bench_measured(int(work)); }));
  return 0;
}
