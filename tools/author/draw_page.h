// draw: a picture of a panel page as a tap sees it, on the device's screen:
// the page's pictures, every hotspot outlined at its screen rectangle (the
// titanium correction and the offset applied by the tap's own rules), the
// ones a tap passes over dashed with the reason, grid cells with their
// letters, cells of one entry tinted alike, the strip that belongs to no
// cell hatched, and the tap point with its feedback rectangle. Below the
// screen a legend strip names the panel, page, resolution and cache.
//
// Colours a test can look for (RGB):
//   live hotspot outline (0,200,255), passed-over outline (150,150,150),
//   missing picture (90,90,90), tap mark (255,60,60), feedback (255,220,0).
#ifndef ORVA_TOOLS_AUTHOR_DRAW_PAGE_H
#define ORVA_TOOLS_AUTHOR_DRAW_PAGE_H

#include "platform/platform.h"

#include <string>

constexpr int kLegendHeight = 34;

struct DrawRequest {
  std::wstring panel;
  std::wstring page;
  std::string output;  // host path of the PNG (or SVG) file
  bool svg = false;
  bool tap = false;
  POINT point = {};
  std::string cacheBefore;  // CacheFileBytes before anything of this run built the cache
};

// The cache file's bytes as they stand (a mark of their own when missing).
std::string CacheFileBytes(const std::wstring& panel, const std::wstring& page);

// The context must be started. 0 when written.
int DrawPage(const DrawRequest& request);

#endif
