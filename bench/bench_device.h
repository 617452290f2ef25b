// A throw-away simulated device for the benchmarks: a 480x800 screen whose
// home screen has one panel, Notes, of a given number of hotspots, laid out
// on a grid of 10-pixel images. The layout is dated an hour back, so the
// cache that a first tap writes stays current for every later tap.
//
// The stylus lies on Hotspot0, which the cache file lists last (the cache is
// written in reverse layout order): a tap scans every line. Hotspot0 shows an
// image and is defined in the panel folder's definition file, which holds one
// launch action per hotspot.
#ifndef ORVA_BENCH_BENCH_DEVICE_H
#define ORVA_BENCH_BENCH_DEVICE_H

#include <string>

#include "bench/bench_layout.h"

// Device paths of the three files a cached tap reads.
extern const wchar_t kBenchSettingsPath[];
extern const wchar_t kBenchCachePath[];
extern const wchar_t kBenchDefinitionPath[];
extern const wchar_t kBenchLayoutPath[];

std::string BenchDefinition(int hotspots);

class BenchDevice {
 public:
  // Creates the state folder (under $TMPDIR or /tmp) and opens it as the
  // simulated device of Orvalink.
  explicit BenchDevice(int hotspots);
  ~BenchDevice();
  BenchDevice(const BenchDevice&) = delete;
  BenchDevice& operator=(const BenchDevice&) = delete;

  bool opened() const { return opened_; }
  const std::string& folder() const { return folder_; }

 private:
  std::string folder_;
  bool opened_ = false;
};

#endif
