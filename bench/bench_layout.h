// The benchmarks' layout, the same on both builds: one panel, Notes, whose
// page layer holds a given number of images named Hotspot0, Hotspot1, ...
// on a grid of 10-pixel images.
#ifndef ORVA_BENCH_BENCH_LAYOUT_H
#define ORVA_BENCH_BENCH_LAYOUT_H

#include <string>

std::string BenchHotspotName(int index);
std::string BenchLayout(int hotspots);

#endif
