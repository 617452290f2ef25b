/*
 * Writes rectangles and file times as short texts. A file time goes from 100-nanosecond ticks
 * since 1601 to a day count since 1970, which CivilDate turns into a date, while the rest of the
 * day gives the clock time.
 */
#include "platform/common/explanation_text.h"

#include "platform/common/wide_text.h"

#include <cstdint>

namespace {

constexpr uint64_t kTicksPerSecond = 10000000ull;
constexpr int64_t kDaysFrom1601To1970 = 134774;

// Year, month and day of a day count since 1970-01-01 (proleptic Gregorian).
void CivilDate(int64_t days, int64_t* year, unsigned* month, unsigned* day) {
  // Counts from 0000-03-01, so the leap day ends a year. Day 0 becomes 719468: era 4, day 135080
  // of it, year 369, day 306, shifted month 10, thus 1 January 1970.
  days += 719468;
  // Rounds down for negative days too, where plain division rounds toward zero.
  const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const unsigned dayOfEra = static_cast<unsigned>(days - era * 146097);
  const unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const unsigned shiftedMonth = (5 * dayOfYear + 2) / 153;
  *day = dayOfYear - (153 * shiftedMonth + 2) / 5 + 1;
  *month = shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9;
  *year = static_cast<int64_t>(yearOfEra) + era * 400 + (*month <= 2 ? 1 : 0);
}

}  // namespace

std::wstring RectText(const RECT& rect) {
  wchar_t text[64];
  FormatText(text, 64, L"(%d,%d)-(%d,%d)", static_cast<int>(rect.left), static_cast<int>(rect.top),
             static_cast<int>(rect.right), static_cast<int>(rect.bottom));
  return text;
}

std::wstring FileTimeText(const FILETIME& time) {
  const uint64_t ticks = (static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
  const uint64_t seconds = ticks / kTicksPerSecond;
  const int64_t days = static_cast<int64_t>(seconds / 86400) - kDaysFrom1601To1970;
  const unsigned secondOfDay = static_cast<unsigned>(seconds % 86400);
  int64_t year = 0;
  unsigned month = 0;
  unsigned day = 0;
  CivilDate(days, &year, &month, &day);
  // Keeps the year within its four digits; a FILETIME can reach far past 9999.
  if (year > 9999) return L"unknown";
  wchar_t text[40];
  FormatText(text, 40, L"%04d-%02u-%02u %02u:%02u:%02u UTC", static_cast<int>(year), month, day,
             secondOfDay / 3600, secondOfDay / 60 % 60, secondOfDay % 60);
  return text;
}
