// Writing the hotspot cache file. The text is composed whole in memory, then
// written to a temporary file beside the cache and moved over it, so a run
// that dies mid-write, or a second run writing at the same time, never leaves
// a half-written cache that would look newer than the layout and be trusted.
#include "layoutcache/hotspot_cache_file.h"

#include <cstdio>
#include <cwchar>
#include <string>
#include <string_view>

#include "layoutcache/cache_temporary_files.h"
#include "platform/common/text_decode.h"
#include "platform/common/wide_text.h"
#include "platform/platform.h"
#include "settings/ini_store.h"

namespace {

const wchar_t kLineEnd[] = L"\r\n";

// The blanks the reader trims from the start of a line (line breaks aside).
bool IsLeadingBlank(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\f'; }

// A key the reader takes back as this hotspot's key: not a section header
// ("[", which would take every line after it into another section), not a
// comment (";"), nothing the reader trims in front, and no "=" (the reader
// splits at the first one) or line break. The empty key is written: the
// reader skips it.
bool CanStartKey(wchar_t c) { return c != L'[' && c != L';' && !IsLeadingBlank(c); }
bool CanBeInKey(wchar_t c) { return c != L'=' && c != L'\r' && c != L'\n'; }

// A hotspot line that the reader would not read back whole and as this one
// entry (it reads lines in pieces of kIniLinePiece characters) would hand
// tap resolution a rectangle that the layout never had, or lose the lines
// after it; such a line is left out, and the other hotspots keep working.
// The value's length counts characters, as the key's does. Here the length;
// the key is checked as it is appended (AppendReadableKey).
bool FitsReaderLine(std::wstring_view key, size_t valueLength) {
  return key.size() + 1 + valueLength + 2 <= kIniLinePiece;
}

// The panel section's heading, and the empty line that ends the header
// before it.
std::wstring PanelHeading(const wchar_t* panelName) {
  return std::wstring(kLineEnd) + L"[" + panelName + L"]" + kLineEnd;
}

// Writes number in decimal at out; returns the end. A layout's numbers are
// mostly below 10,000 and take a short way.
char* PutDecimal(char* out, int32_t number) {
  if (number >= 0 && number < 10000) {
    const unsigned n = static_cast<unsigned>(number);
    if (n >= 1000) *out++ = static_cast<char>('0' + n / 1000);
    if (n >= 100) *out++ = static_cast<char>('0' + n / 100 % 10);
    if (n >= 10) *out++ = static_cast<char>('0' + n / 10 % 10);
    *out++ = static_cast<char>('0' + n % 10);
    return out;
  }
  char digits[12];
  size_t count = 0;
  uint32_t magnitude = number < 0 ? 0u - static_cast<uint32_t>(number) : static_cast<uint32_t>(number);
  do {
    digits[count++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (number < 0) *out++ = '-';
  while (count > 0) *out++ = digits[--count];
  return out;
}

void AppendDecimal(std::string& out, int32_t number) {
  char digits[12];
  out.append(digits, PutDecimal(digits, number));
}

// The header and the panel's heading: "[Titanium]", "titanium=", the flag,
// "pluginheight=", the height, an empty line, "[<panel>]".
std::string CacheHead(bool titanium, int pluginHeight, const wchar_t* panelName, size_t reserve) {
  std::string text;
  text.reserve(reserve);
  text += titanium ? "[Titanium]\r\ntitanium=1\r\npluginheight=" : "[Titanium]\r\ntitanium=0\r\npluginheight=";
  AppendDecimal(text, pluginHeight);
  text += "\r\n";
  const std::wstring heading = PanelHeading(panelName);
  AppendEncodedUtf8(text, heading.data(), heading.size());
  return text;
}

// Appends the key's UTF-8 to text when the reader takes it back (above);
// false, having appended nothing, otherwise. A short ASCII key, as most are,
// is copied as it is checked.
bool AppendReadableKey(std::string& text, std::wstring_view key) {
  if (!key.empty() && !CanStartKey(key[0])) return false;
  char ascii[128];
  char* end = ascii;
  bool plain = key.size() <= sizeof ascii;
  for (const wchar_t c : key) {
    if (!CanBeInKey(c)) return false;
    if (static_cast<uint32_t>(c) >= 0x80) plain = false;
    if (plain) *end++ = static_cast<char>(c);
  }
  if (plain) {
    text.append(ascii, end);
  } else {
    AppendEncodedUtf8(text, key.data(), key.size());
  }
  return true;
}

std::string ComposeCacheText(bool titanium, int pluginHeight, const wchar_t* panelName,
                             const std::vector<Hotspot>& hotspots) {
  size_t size = 64 + 3 * std::wcslen(panelName);
  for (const Hotspot& hotspot : hotspots) size += 3 * hotspot.id.size() + 48;
  std::string text = CacheHead(titanium, pluginHeight, panelName, size);
  char value[64];  // "=", four numbers of at most 11 characters, three commas, CR LF
  for (auto hotspot = hotspots.rbegin(); hotspot != hotspots.rend(); ++hotspot) {
    char* end = value;
    *end++ = '=';
    end = PutDecimal(end, hotspot->left);
    *end++ = ',';
    end = PutDecimal(end, hotspot->top);
    *end++ = ',';
    end = PutDecimal(end, hotspot->width);
    *end++ = ',';
    end = PutDecimal(end, hotspot->height);
    *end++ = '\r';
    *end++ = '\n';
    if (!FitsReaderLine(hotspot->id, static_cast<size_t>(end - value) - 3)) continue;
    if (AppendReadableKey(text, hotspot->id)) text.append(value, end);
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

// Writes the composed text as the cache, over the temporary file beside it.
bool ReplaceCacheWith(const wchar_t* path, const std::string& bytes) {
  // Before writing a copy more: the files of writers that died mid-write.
  SweepStaleTemporaryFiles(path, Now());
  const std::wstring temporary = TemporaryPathBeside(path);
  if (WriteWholeFile(temporary.c_str(), bytes) && ReplaceDeviceFile(temporary.c_str(), path)) return true;
  RemoveDeviceFile(temporary.c_str());
  return false;
}

}  // namespace

bool WriteHotspotCache(const wchar_t* path, bool titanium, int pluginHeight,
                       const wchar_t* panelName, const std::vector<Hotspot>& hotspots) {
  return ReplaceCacheWith(path, ComposeCacheText(titanium, pluginHeight, panelName, hotspots));
}

namespace {

// The panel section's heading as the cache holds it.
std::string CacheHeading(const wchar_t* panelName) {
  std::string heading = "\r\n[";
  AppendEncodedUtf8(heading, panelName, std::wcslen(panelName));
  heading += "]\r\n";
  return heading;
}

// The bytes of a cache's head that hold its heading: the header before the
// heading is at most 52 bytes.
size_t HeadRoom(const std::string& heading) { return 64 + heading.size(); }

// The header's lines end in CR LF; the first CR LF CR LF ends its last.
bool HeadingFollowsHeader(std::string_view read, const std::string& heading) {
  const size_t end = read.find("\r\n\r\n");
  return end != std::string_view::npos && read.compare(end + 2, heading.size(), heading) == 0;
}

}  // namespace

bool HotspotCacheIsFor(const wchar_t* path, const wchar_t* panelName) {
  // Read here, not through the settings store: the heading must match letter
  // for letter and stand right after the header's empty line, while the
  // store raises a-z in names and knows no empty lines; a panel without
  // hotspots has a heading but no entry the store could report.
  const std::string heading = CacheHeading(panelName);
  // A usual heading and the header fit in the stack's bytes.
  char shortHead[128];
  std::string longHead;
  const size_t room = HeadRoom(heading);
  char* const head = room <= sizeof shortHead ? shortHead : (longHead.resize(room), &longHead[0]);
  FILE* file = OpenDeviceFile(path, "rb");
  if (file == nullptr) return false;
  const size_t size = fread(head, 1, room, file);
  fclose(file);
  return HeadingFollowsHeader(std::string_view(head, size), heading);
}

bool HotspotCacheBytesAreFor(const unsigned char* bytes, size_t size, const wchar_t* panelName) {
  const std::string heading = CacheHeading(panelName);
  const size_t room = HeadRoom(heading);
  return HeadingFollowsHeader(std::string_view(reinterpret_cast<const char*>(bytes), size < room ? size : room),
                              heading);
}
