// The rules by which a tap reads a panel, each a function of its own so that
// the tap and the authoring tools (which show an author what a tap would do)
// apply the same ones: the files a tap works from, the stylus correction and
// offset, the rectangle of a cache line, when a hotspot shows an image, and
// which definition files are tried.
#ifndef ORVA_TAPDISPATCH_TAP_RULES_H
#define ORVA_TAPDISPATCH_TAP_RULES_H

#include "platform/common/wide_text.h"
#include "platform/platform.h"
#include "settings/ini_store.h"

#include <cstdint>
#include <string>

constexpr size_t kLayoutBaseCapacity = 34;  // "CPRFile": 33 characters

// A panel name becomes a registry key name and part of file paths: false for
// an empty name, one holding "\", "/", a control character or a character no
// file name holds (< > : " | ? *), "." and "..".
bool IsUsablePanelName(const wchar_t* name);

// "<panel>Expanded": the ID of the panel's layer in the layout.
void ComposeExpandedLayerId(const wchar_t* panelName, wchar_t* id, size_t capacity);
// "\Windows\<CPRFile>_<tag>.cpr" and "<program folder><panel>_<tag>.dat".
void ComposeLayoutPath(const wchar_t* layoutBase, const wchar_t* resolutionTag, wchar_t* path,
                       size_t capacity);
void ComposeHotspotCachePath(const wchar_t* programFolder, const wchar_t* panelName,
                             const wchar_t* resolutionTag, wchar_t* path, size_t capacity);

// Sums on cache and screen coordinates wrap as on the device instead of
// overflowing.
LONG WrapAdd(LONG a, LONG b);
RECT MovedDown(const RECT& rect, LONG by);

// How a tap maps the stylus into cache coordinates. Titanium mode (the
// cache's "titanium" is 1, or missing) moves the stylus up by stylusShift =
// screen height / 2 - pluginheight / 2 (each halving rounded toward zero)
// and takes [Offsets] <tag>; otherwise the stylus stays (shift 0) and the
// offset is [Offsets] <panel>_<tag>. A cache rectangle shows on the screen
// stylusShift lower.
struct TapGeometry {
  bool titanium = true;
  int32_t titaniumValue = 1;
  int32_t pluginHeight = 0;  // read in titanium mode only
  int32_t stylusShift = 0;
  int32_t verticalOffset = 0;
  std::wstring offsetKey;
  // The entries the values came from (null: not set); valid until the
  // stores change. The offset's entry is mainSettings' current entry.
  const IniEntry* titaniumEntry = nullptr;
  const IniEntry* heightEntry = nullptr;
};
TapGeometry ReadTapGeometry(IniFile& hotspotCache, IniFile& mainSettings, const wchar_t* panelName,
                            const wchar_t* resolutionTag, int screenHeight);

// A cache line's "x,y,w,h", read field by field as _wtol does (a missing
// field is 0; each field is read where the previous one's comma left off),
// as the rectangle (x, y + offset, x + w, y + offset + h).
RECT HotspotCacheRect(const wchar_t* value, int32_t verticalOffset);

// Whether x lies in the columns of that rectangle (left <= x < right), read
// from the x and w fields alone: a stylus outside them is outside the
// rectangle whatever its other fields say, so a scan can pass the line over.
bool HotspotCacheColumnsHold(const wchar_t* value, LONG x);

// A hotspot shows nothing when its image value is empty or holds "null.png"
// (letter case counts).
bool ImageValueShowsHotspot(const wchar_t* imageValue);

// The two definition files a tap tries for a hotspot, in this order: the
// panel folder's skin file ("Path", default <Program Files>\<panel>; "Skin",
// default the panel name) when the folder is not empty, then the program
// folder's <panel>.orv.
struct DefinitionFiles {
  wchar_t folder[kTextCapacity];
  wchar_t skin[kTextCapacity];
  wchar_t first[kTextCapacity];  // empty when the folder is empty
  wchar_t second[kTextCapacity];
};
void ComposeDefinitionFiles(const wchar_t* pathValue, const wchar_t* skinValue,
                            const wchar_t* programFilesFolder, const wchar_t* programFolder,
                            const wchar_t* panelName, DefinitionFiles* files);

// The file that defines a hotspot: the definition files tried in their
// order, the first only when set, until has(index, path) says that file
// (0: first, 1: second) defines it. The index of that file; -1 when none.
template <typename Has>
int FirstDefiningFile(const DefinitionFiles& files, Has has) {
  if (files.first[0] != L'\0' && has(0, files.first)) return 0;
  return has(1, files.second) ? 1 : -1;
}

// A hotspot's value in a definition file that holds "[" names a grid
// section: the tap's action is then the entry of the cell under the stylus.
bool NamesGrid(const wchar_t* definitionValue);

#endif
