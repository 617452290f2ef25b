// Host file times as the device's FILETIME: 100 ns units since 1601-01-01.
#ifndef ORVA_PLATFORM_SIM_SIM_FILE_TIME_H
#define ORVA_PLATFORM_SIM_SIM_FILE_TIME_H

#include "platform/sim/sim_platform.h"

#include <cstdint>
#include <ctime>

// Seconds from 1601-01-01 (FILETIME's epoch) to 1970-01-01.
constexpr uint64_t kSimEpochDifference = 11644473600ull;

// Times before 1601 are given as 1601-01-01.
inline void SimToFileTime(const struct timespec& time, LPFILETIME out) {
  if (out == nullptr) return;
  uint64_t ticks = 0;
  if (time.tv_sec >= -int64_t(kSimEpochDifference))
    ticks = (uint64_t(time.tv_sec + int64_t(kSimEpochDifference))) * 10000000ull + uint64_t(time.tv_nsec) / 100;
  out->dwLowDateTime = DWORD(ticks & 0xFFFFFFFFu);
  out->dwHighDateTime = DWORD(ticks >> 32);
}

#endif
