// What the bench drivers share: the median of repeated runs, and the
// command line that names a driver's piece of work, its size and its runs.
#ifndef ORVA_BENCH_BENCH_RUNS_H
#define ORVA_BENCH_BENCH_RUNS_H

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

inline double Median(std::vector<double> values) {
  std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
  return values[values.size() / 2];
}

// The median wall time of `repeat` runs of measure(), in microseconds; each
// run follows a prepare() that is not timed.
template <typename Prepare, typename Measure>
double MedianMicros(int repeat, Prepare prepare, Measure measure) {
  std::vector<double> micros;
  for (int i = 0; i < repeat; ++i) {
    prepare();
    const auto start = std::chrono::steady_clock::now();
    measure();
    micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
  }
  return Median(micros);
}

template <typename Work>
struct NamedWork {
  const char* name;
  Work work;
};

// The work of that name in the table; false when there is none.
template <typename Work, size_t N>
bool ParseWork(const char* name, const NamedWork<Work> (&works)[N], Work* work) {
  for (const NamedWork<Work>& entry : works) {
    if (std::strcmp(name, entry.name) == 0) {
      *work = entry.work;
      return true;
    }
  }
  return false;
}

// A driver's command line, `<work> <size> [--repeat N]`: the work named by
// the table, the size, and the number of timed runs (0: one counted run).
// False, after the usage line on standard error, when it is not one.
template <typename Work>
struct BenchArguments {
  Work work;
  int size = 0;
  int repeat = 0;
};

template <typename Work, size_t N>
bool ParseBenchArguments(int argc, char** argv, const NamedWork<Work> (&works)[N], const char* usage,
                         BenchArguments<Work>* arguments) {
  if (argc < 3 || !ParseWork(argv[1], works, &arguments->work)) {
    std::fprintf(stderr, "usage: %s\n", usage);
    return false;
  }
  arguments->size = std::atoi(argv[2]);
  arguments->repeat = argc >= 5 && std::strcmp(argv[3], "--repeat") == 0 ? std::max(1, std::atoi(argv[4])) : 0;
  return true;
}

#endif
