// The hotspot cache built from any layout: a layout that loads and has a
// home list view gives a cache, and the cache, read back as tap resolution
// reads it, holds only the two sections and, for every hotspot line, the
// rectangle that the last image of that ID in the panel's page layer has.
// The cache is UTF-8 without a byte-order mark, with CR LF line ends.
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "fuzz/fuzz_check.h"
#include "layoutcache/hotspot_cache_builder.h"
#include "layoutcache/xml_document.h"
#include "platform/common/text_decode.h"
#include "platform/common/wide_text.h"
#include "settings/ini_store.h"
#include "tests/support/test_device.h"

namespace {

const wchar_t kLayoutPath[] = L"\\Windows\\Layout_480x800.cpr";
const wchar_t kCachePath[] = L"\\Program Files\\Orvalink\\Notes_480x800.dat";
const wchar_t kPanel[] = L"Notes";

// Built on the first call and kept until the process ends, so one device serves all inputs of a
// run.
TestDevice* Device() {
  static std::unique_ptr<TestDevice> device(new TestDevice());
  return device.get();
}

struct Rect {
  int32_t left, top, width, height;
  bool operator==(const Rect& other) const {
    return left == other.left && top == other.top && width == other.width && height == other.height;
  }
};

// The layout as the cache should carry it, read through the XML layer.
struct Layout {
  bool hasListView = false;
  bool titanium = false;
  int32_t pluginHeight = 0;
  // Keyed by the ID in upper case, so IDs that differ only in the case of a to z share one entry.
  std::map<std::wstring, Rect> lastRectByRaisedId;
};

std::wstring Raised(std::wstring text) {
  for (wchar_t& c : text) {
    if (c >= L'a' && c <= L'z') c = wchar_t(c - L'a' + L'A');
  }
  return text;
}

Layout ReadLayout() {
  Layout layout;
  XmlDocument document;
  // A layout that does not load leaves hasListView false, so the caller then expects no cache.
  if (!document.Load(kLayoutPath)) return layout;
  const XmlCursor root = document.RootCursor();
  XmlCursor listView = document.FindChild(root, L"TitaniumListView", L"ID", L"HomeNav");
  layout.titanium = listView.HasElement();
  // The bronze list view is looked for only when there is no titanium one, so a layout with both
  // counts as titanium.
  if (!layout.titanium) listView = document.FindChild(root, L"BronzeListView", L"ID", L"HomeNav");
  layout.hasListView = listView.HasElement();
  layout.pluginHeight = document.FindChild(listView, L"Layer", L"ID", L"Focus").AttributeInt(L"Height", 0);
  const XmlCursor expanded = document.FindChild(root, L"Layer", L"ID", L"NotesExpanded");
  const XmlCursor page = document.FindChild(expanded, L"Layer", L"ID", L"Page");
  for (XmlCursor image = page.FirstChild(); !image.AtEnd(page); image.Next()) {
    if (image.TagName() != L"Image") continue;
    // Assignment replaces an earlier rectangle: with images "a" and then "A", the second one's
    // numbers stay under "A".
    layout.lastRectByRaisedId[Raised(image.Attribute(L"ID"))] =
        Rect{image.AttributeInt(L"Left", 0), image.AttributeInt(L"Top", 0),
             image.AttributeInt(L"Width", 0), image.AttributeInt(L"Height", 0)};
  }
  return layout;
}

// "x,y,w,h" as signed decimal numbers, nothing else.
bool ReadRect(const std::wstring& text, Rect* rect) {
  int32_t* parts[4] = {&rect->left, &rect->top, &rect->width, &rect->height};
  size_t at = 0;
  for (int k = 0; k < 4; ++k) {
    if (k > 0 && (at >= text.size() || text[at++] != L',')) return false;
    const size_t start = at;
    if (at < text.size() && text[at] == L'-') ++at;
    while (at < text.size() && text[at] >= L'0' && text[at] <= L'9') ++at;
    // Refuses a number without digits, either nothing at all or a lone minus: in "5,-,1,1" the
    // second number starts at index 2 and stops at 3, which is start + 1.
    if (at == start || (text[start] == L'-' && at == start + 1)) return false;
    *parts[k] = static_cast<int32_t>(WideToLong(text.substr(start, at - start).c_str()));
  }
  // Text left over after the fourth number, such as a fifth field, makes the whole value invalid.
  return at == text.size();
}

void CheckLineEnds(const std::string& bytes) {
  for (size_t i = 0; i < bytes.size(); ++i) {
    // The two checks together refuse a lone CR as well as a lone LF, also at either end of the
    // file.
    if (bytes[i] == '\r') FUZZ_CHECK(i + 1 < bytes.size() && bytes[i + 1] == '\n');
    if (bytes[i] == '\n') FUZZ_CHECK(i > 0 && bytes[i - 1] == '\r');
  }
}

void CheckCache(const Layout& layout) {
  const std::string bytes = Device()->ReadFile(kCachePath);
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  FUZZ_CHECK(EncodeUtf8(DecodeUtf8(data, bytes.size())) == bytes);
  FUZZ_CHECK(bytes.compare(0, 3, "\xEF\xBB\xBF") != 0);
  CheckLineEnds(bytes);

  IniFile cache;
  FUZZ_CHECK(cache.Load(kCachePath));
  // The default of -1 is neither 0 nor 1, so a cache without the titanium line fails here.
  FUZZ_CHECK(cache.GetInt(L"Titanium", L"titanium", -1) == (layout.titanium ? 1 : 0));
  FUZZ_CHECK(cache.GetInt(L"Titanium", L"pluginheight", -1) == layout.pluginHeight);
  size_t hotspots = 0;
  for (const IniEntry& entry : cache.Entries()) {
    if (EqualNoCase(entry.section.c_str(), L"Titanium")) continue;
    FUZZ_CHECK(entry.section == kPanel);
    auto image = layout.lastRectByRaisedId.find(Raised(entry.key));
    FUZZ_CHECK(image != layout.lastRectByRaisedId.end());
    Rect rect;
    FUZZ_CHECK(ReadRect(entry.value, &rect));
    FUZZ_CHECK(rect == image->second);
    ++hotspots;
  }
  // Images without a hotspot line are accepted, so this is only an upper bound: with three
  // distinct IDs, three lines pass and a fourth fails.
  FUZZ_CHECK(hotspots <= layout.lastRectByRaisedId.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The device outlives one input, so a cache left by an earlier one could be mistaken below for
  // the result of this build.
  Device()->RemoveFile(kCachePath);
  Device()->WriteFile(kLayoutPath, std::string(reinterpret_cast<const char*>(data), size));
  const HotspotCacheRequest request{kLayoutPath, kCachePath, kPanel, L"NotesExpanded"};
  BuildHotspotCache(request);

  const Layout layout = ReadLayout();
  // Holds in both directions: a layout with a list view must give a cache, and one without must
  // leave none behind.
  FUZZ_CHECK(Device()->FileExists(kCachePath) == layout.hasListView);
  if (layout.hasListView) CheckCache(layout);
  return 0;
}
