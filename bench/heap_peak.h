// The heap peak of a measured piece of work, counted by the bench programs
// built with heap_peak.cpp (tap_peak, rebuild_peak): those replace malloc
// and its relatives with counting ones, so the plain programs that callgrind
// counts carry no counting.
#ifndef ORVA_BENCH_HEAP_PEAK_H
#define ORVA_BENCH_HEAP_PEAK_H

#include <cstddef>

// Starts a measure: the heap in use now is its zero.
void HeapPeakStart();
// The most heap in use above that zero since HeapPeakStart, in bytes (each
// block as the allocator holds it: its usable size).
size_t HeapPeakBytes();

#endif
