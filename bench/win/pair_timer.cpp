// pair_timer PAIRS FOLDER X,Y PROGRAM_A "COMMAND_A" PROGRAM_B "COMMAND_B"
//
// Runs two programs one after the other PAIRS times, alternating which goes
// first, each started with CreateProcessW in FOLDER and waited for, with the
// cursor put at X,Y before each start. Prints the median wall time of each in
// microseconds and their ratio, so that the load of a noisy machine falls on
// both alike:
//   median_a_us 12345.6
//   median_b_us 6789.0
//   ratio 1.818
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

#include "bench/bench_runs.h"

namespace {

double Now(const LARGE_INTEGER& frequency) {
  LARGE_INTEGER counter;
  QueryPerformanceCounter(&counter);
  return double(counter.QuadPart) * 1e6 / double(frequency.QuadPart);
}

// The wall time of one run in microseconds; negative when it did not start.
double RunOnce(const std::wstring& program, const std::wstring& command, const wchar_t* folder,
               POINT cursor, const LARGE_INTEGER& frequency) {
  std::wstring line = L"\"" + program + L"\" " + command;
  std::vector<wchar_t> buffer(line.begin(), line.end());
  buffer.push_back(0);
  SetCursorPos(cursor.x, cursor.y);
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  const double start = Now(frequency);
  if (!CreateProcessW(program.c_str(), buffer.data(), nullptr, nullptr, FALSE, 0, nullptr, folder,
                      &startup, &process)) {
    return -1;
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  const double elapsed = Now(frequency) - start;
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return elapsed;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 8) {
    fwprintf(stderr, L"usage: pair_timer PAIRS FOLDER X,Y PROGRAM_A COMMAND_A PROGRAM_B COMMAND_B\n");
    return 2;
  }
  const int pairs = std::max(1, _wtoi(argv[1]));
  POINT cursor = {0, 0};
  swscanf(argv[3], L"%ld,%ld", &cursor.x, &cursor.y);
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  std::vector<double> a, b;
  for (int i = 0; i < pairs; ++i) {
    const bool aFirst = i % 2 == 0;
    for (int k = 0; k < 2; ++k) {
      const bool runA = (k == 0) == aFirst;
      const double t = runA ? RunOnce(argv[4], argv[5], argv[2], cursor, frequency)
                            : RunOnce(argv[6], argv[7], argv[2], cursor, frequency);
      if (t < 0) {
        fwprintf(stderr, L"pair_timer: cannot start %ls\n", runA ? argv[4] : argv[6]);
        return 1;
      }
      (runA ? a : b).push_back(t);
    }
  }
  const double medianA = Median(a), medianB = Median(b);
  wprintf(L"median_a_us %.1f\nmedian_b_us %.1f\nratio %.3f\n", medianA, medianB, medianA / medianB);
  return 0;
}
