// Writing the hotspot cache file. The text is composed whole in memory, then
// written to a temporary file beside the cache and moved over it, so a run
// that dies mid-write, or a second run writing at the same time, never leaves
// a half-written cache that would look newer than the layout and be trusted.
#include "layoutcache/hotspot_cache_file.h"

#include <cstdio>
#include <string>

#include "layoutcache/cache_temporary_files.h"
#include "platform/common/text_decode.h"
#include "platform/common/wide_text.h"
#include "platform/platform.h"

namespace {

const wchar_t kLineEnd[] = L"\r\n";

bool HasLineBreak(const std::wstring& text) {
  return text.find_first_of(L"\r\n") != std::wstring::npos;
}

// The blanks the reader trims from the start of a line (line breaks aside).
bool IsLeadingBlank(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\f'; }

// A key the reader takes back as this hotspot's key: not a section header
// ("[", which would take every line after it into another section), not a
// comment (";"), nothing the reader trims in front, and no "=" (the reader
// splits at the first one). The empty key is written: the reader skips it.
bool IsReadableKey(const std::wstring& key) {
  if (key.empty()) return true;
  if (key[0] == L'[' || key[0] == L';' || IsLeadingBlank(key[0])) return false;
  return key.find(L'=') == std::wstring::npos && !HasLineBreak(key);
}

// A hotspot line that the reader would not read back whole and as this one
// entry (it reads lines in pieces of kIniLinePiece characters) would hand
// tap resolution a rectangle that the layout never had, or lose the lines
// after it; such a line is left out, and the other hotspots keep working.
bool ReadsBackWhole(const IniEntry& entry) {
  return entry.key.size() + 1 + entry.value.size() + 2 <= kIniLinePiece && IsReadableKey(entry.key) &&
         !HasLineBreak(entry.value);
}

// The panel section's heading, and the empty line that ends the header
// before it.
std::wstring PanelHeading(const wchar_t* panelName) {
  return std::wstring(kLineEnd) + L"[" + panelName + L"]" + kLineEnd;
}

std::wstring ComposeCacheText(bool titanium, int pluginHeight, const wchar_t* panelName,
                              const IniStore& hotspots) {
  wchar_t header[kIniTextResult];
  FormatText(header, kIniTextResult, L"[Titanium]\r\ntitanium=%d\r\npluginheight=%d\r\n",
             titanium ? 1 : 0, pluginHeight);
  std::wstring text = header;
  text += PanelHeading(panelName);
  const std::vector<IniEntry>& entries = hotspots.Entries();
  for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
    if (!ReadsBackWhole(*entry)) continue;
    text += entry->key + L"=" + entry->value + kLineEnd;
  }
  return text;
}

bool WriteWholeFile(const wchar_t* path, const std::string& bytes) {
  FILE* file = OpenDeviceFile(path, "wb");
  if (file == nullptr) return false;
  bool written = fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  written = (fclose(file) == 0) && written;
  return written;
}

// The current time, as file times count it.
FILETIME Now() {
  SYSTEMTIME now;
  GetSystemTime(&now);
  FILETIME time = {};
  SystemTimeToFileTime(&now, &time);
  return time;
}

}  // namespace

bool WriteHotspotCache(const wchar_t* path, bool titanium, int pluginHeight,
                       const wchar_t* panelName, const IniStore& hotspots) {
  const std::string bytes = EncodeUtf8(ComposeCacheText(titanium, pluginHeight, panelName, hotspots));
  // Before writing a copy more: the files of writers that died mid-write.
  SweepStaleTemporaryFiles(path, Now());
  const std::wstring temporary = TemporaryPathBeside(path);
  if (WriteWholeFile(temporary.c_str(), bytes) && ReplaceDeviceFile(temporary.c_str(), path)) return true;
  RemoveDeviceFile(temporary.c_str());
  return false;
}

bool HotspotCacheIsFor(const wchar_t* path, const wchar_t* panelName) {
  // The header before the heading is at most 52 bytes.
  const std::string heading = EncodeUtf8(PanelHeading(panelName));
  std::string head(64 + heading.size(), '\0');
  FILE* file = OpenDeviceFile(path, "rb");
  if (file == nullptr) return false;
  head.resize(fread(&head[0], 1, head.size(), file));
  fclose(file);
  // The header's lines end in CR LF; the first CR LF CR LF ends its last.
  const size_t end = head.find("\r\n\r\n");
  return end != std::string::npos && head.compare(end + 2, heading.size(), heading) == 0;
}
