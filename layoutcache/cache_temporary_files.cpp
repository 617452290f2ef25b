/*
 * Makes names for the temporary files written beside a cache and deletes those that dead writers
 * left. Both sides share one name form, a dot, 20 hexadecimal digits and a suffix after the
 * cache's name, so a change to the format must be made in the maker and the recognizer together.
 * The sweep deletes a file only when its age, its kind and its full name all agree.
 */
#include "layoutcache/cache_temporary_files.h"

#include "platform/common/wide_text.h"

#include <atomic>
#include <cstdint>

namespace {

constexpr wchar_t kSuffix[] = L".tmp";
// 8 + 8 + 4 digits, each part padded with zeros to its full width.
constexpr size_t kHexDigits = 20;  // "%08x%08x%04x"
constexpr uint64_t kTicksPerSecond = 10000000;  // FILETIME counts 100 ns

// The high half is widened before the shift; shifting it by 32 as a 32-bit value would be
// undefined.
uint64_t Ticks(const FILETIME& time) { return uint64_t(time.dwHighDateTime) << 32 | time.dwLowDateTime; }

bool IsHexDigit(wchar_t c) {
  return (c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'f') || (c >= L'A' && c <= L'F');
}

// "<cacheName>." + 20 hexadecimal digits + ".tmp".
bool IsTemporaryNameOf(const std::wstring& name, const std::wstring& cacheName) {
  const size_t suffixLength = sizeof kSuffix / sizeof kSuffix[0] - 1;
  // The exact length is settled first, which keeps every index and substr below within the name.
  if (name.size() != cacheName.size() + 1 + kHexDigits + suffixLength) return false;
  if (!EqualNoCase(name.substr(0, cacheName.size()).c_str(), cacheName.c_str())) return false;
  if (name[cacheName.size()] != L'.') return false;
  for (size_t i = cacheName.size() + 1; i < cacheName.size() + 1 + kHexDigits; ++i) {
    if (!IsHexDigit(name[i])) return false;
  }
  return EqualNoCase(name.substr(name.size() - suffixLength).c_str(), kSuffix);
}

// Written long enough ago, or so far ahead of now that no live writer's
// clock gave that time: the device's clock was set back since a killed
// writer left the file.
bool IsStale(uint64_t written, uint64_t now) {
  // The times are unsigned, so the smaller is always subtracted from the larger; the other way
  // round would wrap to a huge age. For the past, 30 seconds are 300,000,000 ticks, and exactly
  // that many already counts as stale.
  if (written > now) return written - now > kFutureTemporarySeconds * kTicksPerSecond;
  return now - written >= kStaleTemporarySeconds * kTicksPerSecond;
}

}  // namespace

std::wstring TemporaryPathBeside(const wchar_t* cachePath) {
  static std::atomic<unsigned> counter{0};
  const unsigned high = TemporaryNameBits();
  const unsigned low = TemporaryNameBits();
  wchar_t suffix[64];
  // The mask keeps the counter to four digits; after 65536 names it starts over, and the random
  // part alone tells the names apart.
  FormatText(suffix, 64, L".%08x%08x%04x%ls", high, low, (counter++) & 0xFFFFu, kSuffix);
  return std::wstring(cachePath) + suffix;
}

void SweepStaleTemporaryFiles(const wchar_t* cachePath, const FILETIME& now) {
  const std::wstring path = cachePath;
  const size_t slash = path.rfind(L'\\');
  // The folder keeps its closing backslash, because the search returns bare names that are joined
  // to it again for deletion. A path without a backslash gives an empty folder and is itself the
  // cache's name.
  const std::wstring folder = slash == std::wstring::npos ? L"" : path.substr(0, slash + 1);
  const std::wstring cacheName = path.substr(folder.size());
  WIN32_FIND_DATAW found;
  // The pattern is wider than the name form, so each find is still checked by IsTemporaryNameOf.
  HANDLE search = FindFirstFileW((path + L".*" + kSuffix).c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    const std::wstring name = found.cFileName;
    const bool stale = IsStale(Ticks(found.ftLastWriteTime), Ticks(now));
    if (stale && (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 && IsTemporaryNameOf(name, cacheName)) {
      RemoveDeviceFile((folder + name).c_str());
    }
  } while (FindNextFileW(search, &found));
  FindClose(search);
}
