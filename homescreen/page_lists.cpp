/*
 * Scans terminated wide strings in place and copies text only into results. One part cuts the
 * panel order list out of quoted markup. The others measure or split such a list by its
 * semicolons, and read the number at the end of a step target.
 */
#include "homescreen/page_lists.h"

#include "platform/common/wide_text.h"

#include <cwchar>

namespace {

const wchar_t* SkipQuotes(const wchar_t* text) {
  while (*text == L'"') ++text;
  return text;
}

const wchar_t* SkipToQuote(const wchar_t* text) {
  while (*text != L'\0' && *text != L'"') ++text;
  return text;
}

// The number of ";" in [begin, end).
int CountSeparators(const wchar_t* begin, const wchar_t* end) {
  int count = 0;
  for (const wchar_t* p = begin; p < end; ++p) {
    if (*p == L';') ++count;
  }
  return count;
}

}  // namespace

bool CutPanelOrderList(const wchar_t* markup, wchar_t* list, size_t capacity) {
  if (capacity == 0) return false;
  list[0] = L'\0';
  if (markup == nullptr) return false;
  const wchar_t* first = SkipQuotes(markup);
  if (*first == L'\0') return false;
  const wchar_t* second = SkipQuotes(SkipToQuote(first));
  if (*second == L'\0') return false;
  size_t length = static_cast<size_t>(SkipToQuote(second) - second);
  if (length >= capacity) length = capacity - 1;
  wmemcpy(list, second, length);
  list[length] = L'\0';
  return true;
}

// In a;b;c, going from c to a counts two semicolons and gives -2; equal names give 0.
bool ListDistance(const wchar_t* list, const wchar_t* from, const wchar_t* to, int* steps) {
  const wchar_t* fromAt = wcsstr(list, from);
  const wchar_t* toAt = wcsstr(list, to);
  if (fromAt == nullptr || toAt == nullptr) return false;
  *steps = toAt > fromAt ? CountSeparators(fromAt, toAt) : -CountSeparators(toAt, fromAt);
  return true;
}

std::vector<std::wstring> ListNames(const wchar_t* list) {
  std::vector<std::wstring> names;
  const wchar_t* start = list;
  for (const wchar_t* p = list;; ++p) {
    // The terminator closes a name just as a semicolon does, so a;;b gives a, an empty name and b.
    if (*p != L';' && *p != L'\0') continue;
    names.emplace_back(start, static_cast<size_t>(p - start));
    if (*p == L'\0') return names;
    start = p + 1;
  }
}

long StepCount(const wchar_t* target, size_t wordLength) {
  // Keeps the offset below from passing the terminator; with wordLength 5, Right gives 1 and
  // Right12 gives 12.
  if (wcslen(target) <= wordLength) return 1;
  return WideToLong(target + wordLength);
}
