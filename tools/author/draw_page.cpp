/*
 * Paints a panel page from the bottom up on one Cairo context: background, titanium band,
 * hotspots, tap mark, legend. DrawPage reads the page into a PanelPageView, works out what
 * happened to the cache, has Paint do the drawing, then writes the PNG or SVG. Paint sets the
 * canvas size before anything is drawn, because Label clamps against it. Trouble with pictures is
 * gathered as findings on the way and printed to stdout, so a bad picture does not fail the run.
 */
#include "tools/author/draw_page.h"

#include "platform/common/text_decode.h"
#include "platform/sim/sim_device_state.h"
#include "tapdispatch/invocation_context.h"
#include "tools/author/author_device.h"
#include "tools/author/findings.h"
#include "tools/author/panel_page.h"
#include "tools/author/tap_targets.h"

#include <cairo-svg.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>

namespace {

struct Colour {
  double r, g, b;
};
// The fractions are n / 255.0 so that an opaque pixel comes out with exactly the byte n.
constexpr Colour kBackground{24 / 255.0, 24 / 255.0, 28 / 255.0};
constexpr Colour kPanelBand{40 / 255.0, 44 / 255.0, 52 / 255.0};
constexpr Colour kLive{0, 200 / 255.0, 1};
constexpr Colour kPassed{150 / 255.0, 150 / 255.0, 150 / 255.0};
// The largest picture side drawn, as the system's own picture decoder
// allows (platform/win32/shell_image.cpp): a larger one is a labelled box,
// never decoded (a small file can declare gigabytes of pixels).
constexpr int kMaxPictureSide = 8192;
constexpr Colour kMissing{90 / 255.0, 90 / 255.0, 90 / 255.0};
constexpr Colour kTap{1, 60 / 255.0, 60 / 255.0};
constexpr Colour kFeedback{1, 220 / 255.0, 0};
constexpr Colour kStrip{1, 80 / 255.0, 80 / 255.0};
constexpr Colour kText{1, 1, 1};
// Tints of the grid entries, one each in entry order.
constexpr Colour kTints[] = {{0.9, 0.3, 0.3}, {0.3, 0.8, 0.3}, {0.3, 0.4, 0.95}, {0.9, 0.8, 0.2},
                             {0.8, 0.3, 0.9}, {0.2, 0.8, 0.8}, {0.95, 0.55, 0.2}, {0.6, 0.6, 0.9}};

void SetColour(cairo_t* cr, const Colour& c, double alpha = 1) { cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha); }

// The conversion to double comes before the subtraction, so rectangles with extreme coordinates do
// not overflow an integer.
double Width(const RECT& r) { return static_cast<double>(r.right) - r.left; }
double Height(const RECT& r) { return static_cast<double>(r.bottom) - r.top; }

// A 2-pixel outline lying inside the rectangle's pixels.
void Outline(cairo_t* cr, const RECT& r, const Colour& c, bool dashed) {
  // Cairo centres a stroke on its path, so the path runs one pixel inside the edge: for left 10
  // and right 30 it runs from 11 to 29 and the ink covers 10 to 12 and 28 to 30. Under 2 pixels
  // the path's size would be negative.
  if (Width(r) < 2 || Height(r) < 2) return;
  SetColour(cr, c);
  cairo_set_line_width(cr, 2);
  const double dash[] = {6, 4};
  cairo_set_dash(cr, dash, dashed ? 2 : 0, 0);
  cairo_rectangle(cr, r.left + 1, r.top + 1, Width(r) - 2, Height(r) - 2);
  cairo_stroke(cr);
  // The dash is state of the context; left on, it would break up the grid lines and the tap mark
  // drawn later.
  cairo_set_dash(cr, nullptr, 0, 0);
}

// The picture's size: labels are kept inside it.
int gCanvasWidth = 0;
int gCanvasHeight = 0;

// x and y are the top left corner of the dark box, not the text's baseline. On a canvas 240 wide,
// text that advances 60 and is asked for at 200 moves to 176. The max is taken last, so text wider
// than the canvas starts at 0 and loses its end rather than its beginning.
void Label(cairo_t* cr, double x, double y, const std::wstring& text, double size = 11) {
  cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
  cairo_set_font_size(cr, size);
  const std::string utf8 = EncodeUtf8(text);
  cairo_text_extents_t extents;
  cairo_text_extents(cr, utf8.c_str(), &extents);
  x = std::max(0.0, std::min(x, gCanvasWidth - (extents.x_advance + 4)));
  y = std::max(0.0, std::min(y, gCanvasHeight - (size + 4)));
  cairo_set_source_rgba(cr, 0, 0, 0, 0.6);
  cairo_rectangle(cr, x, y, extents.x_advance + 4, size + 4);
  cairo_fill(cr);
  SetColour(cr, kText);
  cairo_move_to(cr, x + 2, y + size);
  cairo_show_text(cr, utf8.c_str());
}

void CentredLetter(cairo_t* cr, const RECT& r, wchar_t letter) {
  cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
  cairo_set_font_size(cr, 13);
  const std::string utf8 = EncodeUtf8(std::wstring(1, letter));
  cairo_text_extents_t e;
  cairo_text_extents(cr, utf8.c_str(), &e);
  SetColour(cr, kText);
  // Centres the ink, not the advance. In a cell from 0 to 40, a letter 8 wide with a bearing of 1
  // is placed at 20 - 4 - 1 = 15, so its ink runs from 16 to 24.
  cairo_move_to(cr, r.left + Width(r) / 2 - e.width / 2 - e.x_bearing, r.top + Height(r) / 2 - e.height / 2 - e.y_bearing);
  cairo_show_text(cr, utf8.c_str());
}

// A picture file (PNG, BMP, JPEG, GIF and the other forms gdk-pixbuf
// reads) as a Cairo surface; null when it cannot be read, or is larger
// than kMaxPictureSide on a side (its size is read from the file's header
// before anything is decoded), with the reason in *why.
cairo_surface_t* LoadPicture(const std::string& hostPath, std::wstring* why) {
  int declaredWidth = 0, declaredHeight = 0;
  if (gdk_pixbuf_get_file_info(hostPath.c_str(), &declaredWidth, &declaredHeight) == nullptr) {
    *why = L"unreadable: ";
    return nullptr;
  }
  if (declaredWidth > kMaxPictureSide || declaredHeight > kMaxPictureSide) {
    *why = L"too large (" + std::to_wstring(declaredWidth) + L"x" + std::to_wstring(declaredHeight) + L", at most " +
           std::to_wstring(kMaxPictureSide) + L" a side): ";
    return nullptr;
  }
  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_file(hostPath.c_str(), nullptr);
  if (pixbuf == nullptr) {
    *why = L"unreadable: ";
    return nullptr;
  }
  const int width = gdk_pixbuf_get_width(pixbuf);
  const int height = gdk_pixbuf_get_height(pixbuf);
  const int channels = gdk_pixbuf_get_n_channels(pixbuf);
  const int stride = gdk_pixbuf_get_rowstride(pixbuf);
  const guchar* pixels = gdk_pixbuf_read_pixels(pixbuf);
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  // Cairo wants a flush before its pixels are touched directly and a mark_dirty afterwards, or it
  // may go on using what it held before.
  cairo_surface_flush(surface);
  unsigned char* out = cairo_image_surface_get_data(surface);
  const int outStride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Rows are stepped by the stride, which can be larger than width times channels because of
      // padding.
      const guchar* p = pixels + y * stride + x * channels;
      // Without an alpha channel the pixel is opaque. With one, each colour is scaled by it: red
      // 255 at alpha 128 gives 255 * 128 / 255 = 128, the word 0x80800000.
      const unsigned alpha = channels == 4 ? p[3] : 255;
      // Cairo's pixels are native-endian 32-bit words of premultiplied ARGB.
      const uint32_t word = alpha << 24 | (p[0] * alpha / 255) << 16 | (p[1] * alpha / 255) << 8 | (p[2] * alpha / 255);
      reinterpret_cast<uint32_t*>(out + y * outStride)[x] = word;
    }
  }
  cairo_surface_mark_dirty(surface);
  // The pixels read above belong to the pixbuf, so it is let go only after the copy. The surface
  // passes to the caller, who destroys it.
  g_object_unref(pixbuf);
  return surface;
}

// The picture stretched over the rectangle; a grey box with the reason
// where there is none to draw.
void Picture(cairo_t* cr, const HotspotView& hotspot, Findings* notes) {
  const RECT& r = hotspot.screenRect;
  if (Width(r) <= 0 || Height(r) <= 0) return;
  std::string host;
  cairo_surface_t* picture = nullptr;
  // Each reason ends in a colon and a space so that the image path can follow it on the label; the
  // finding cuts those two characters off. A file that is not there keeps this first reason and
  // gets a box but no finding.
  std::wstring why = L"missing: ";
  if (hotspot.shows && DeviceFileExists(hotspot.image) && SimMapPath(hotspot.image.c_str(), &host)) {
    picture = LoadPicture(host, &why);
    if (picture == nullptr) {
      notes->Add(ProfileFile(hotspot.image), 0, Severity::kWarning,
                 L"the picture of hotspot \"" + hotspot.id + L"\" is " +
                     why.substr(0, why.size() - 2) + L": drawn as a labelled box");
    }
  }
  if (picture == nullptr) {
    if (!hotspot.shows) return;
    SetColour(cr, kMissing);
    cairo_rectangle(cr, r.left, r.top, Width(r), Height(r));
    cairo_fill(cr);
    if (hotspot.isGrid) return;  // the cells' letters take the room
    Label(cr, r.left + 4, r.bottom - 19, why + hotspot.image, 9);
    return;
  }
  cairo_save(cr);
  cairo_rectangle(cr, r.left, r.top, Width(r), Height(r));
  cairo_clip(cr);
  // Translate has to come before scale, or the rectangle's corner would be scaled as well. A
  // picture of 100 by 50 on a rectangle of 200 by 100 gets a scale of 2 both ways.
  cairo_translate(cr, r.left, r.top);
  cairo_scale(cr, Width(r) / cairo_image_surface_get_width(picture), Height(r) / cairo_image_surface_get_height(picture));
  cairo_set_source_surface(cr, picture, 0, 0);
  cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);  // no fading at the edges
  cairo_paint(cr);
  cairo_restore(cr);
  cairo_surface_destroy(picture);
}

// Cells with their letters; the cells of one entry share a tint; the strip
// that belongs to no cell is hatched.
void Grid(cairo_t* cr, PanelPageView& view, const HotspotView& hotspot) {
  // DefinitionsOf must yield a file here; DrawHotspot calls this only for a grid that has no
  // reason to be passed over.
  const GridCells& cells = hotspot.grid.cells;
  IniFile& definitions = *DefinitionsOf(view, hotspot);
  std::vector<const IniEntry*> entries;
  for (int k = 0; k < cells.count; ++k) {
    const wchar_t letter = static_cast<wchar_t>(kFirstCellLetter + k);
    const IniEntry* entry = FindGridEntry(definitions, hotspot.grid.section, letter);
    const RECT cell = ScreenRect(view, cells.cell[k]);
    if (entry != nullptr) {
      // Entries are told apart by address and numbered as they first turn up. If cells A and B
      // lead to one entry and C to another, A and B get tint 0 and C tint 1; a ninth entry starts
      // again at tint 0. A cell without an entry stays untinted.
      size_t index = 0;
      while (index < entries.size() && entries[index] != entry) ++index;
      if (index == entries.size()) entries.push_back(entry);
      SetColour(cr, kTints[index % (sizeof kTints / sizeof kTints[0])], 0.45);
      cairo_rectangle(cr, cell.left, cell.top, Width(cell), Height(cell));
      cairo_fill(cr);
    }
    SetColour(cr, kLive, 0.8);
    cairo_set_line_width(cr, 1);
    // The half pixel puts a line of width 1 on the middle of the pixels instead of on the border
    // between two.
    cairo_rectangle(cr, cell.left + 0.5, cell.top + 0.5, Width(cell) - 1, Height(cell) - 1);
    cairo_stroke(cr);
    CentredLetter(cr, cell, letter);
  }
  if (cells.count == 0) return;
  const RECT area = hotspot.screenRect;
  const RECT last = ScreenRect(view, cells.cell[cells.count - 1]);
  cairo_save(cr);
  cairo_rectangle(cr, area.left, area.top, Width(area), Height(area));
  cairo_rectangle(cr, area.left, area.top, static_cast<double>(last.right) - area.left,
                  static_cast<double>(last.bottom) - area.top);
  // Under the even-odd rule the part covered by both rectangles falls out of the clip. With an
  // area of 100 by 50 whose last cell ends at 96 and 48, what remains is the right 4 columns and
  // the bottom 2 rows.
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
  cairo_clip(cr);
  SetColour(cr, kStrip, 0.9);
  cairo_set_line_width(cr, 1);
  // The lines rise to the right at 45 degrees, so the first starts one height left of the area to
  // reach its top left corner.
  for (double d = -Height(area); d < Width(area); d += 5) {
    cairo_move_to(cr, area.left + d, area.bottom);
    cairo_line_to(cr, area.left + d + Height(area), area.top);
  }
  cairo_stroke(cr);
  cairo_restore(cr);
}

// Resolves the tap anew from the request's panel, page and point rather than from the hotspots
// drawn, so the label tells what the tap rules answer. The feedback outline goes first, with the
// cross and circle over it.
void TapMark(cairo_t* cr, const DrawRequest& request, const PanelPageView& view) {
  TapResult result;
  const bool found = ResolveTapAt(request.panel, request.page, request.point, &result);
  if (found && !IsRectEmpty(&result.feedbackRect)) Outline(cr, result.feedbackRect, kFeedback, false);
  (void)view;
  SetColour(cr, kTap);
  cairo_set_line_width(cr, 2);
  const double x = request.point.x + 0.5;
  const double y = request.point.y + 0.5;
  cairo_move_to(cr, x - 9, y);
  cairo_line_to(cr, x + 9, y);
  cairo_move_to(cr, x, y - 9);
  cairo_line_to(cr, x, y + 9);
  cairo_stroke(cr);
  cairo_arc(cr, x, y, 6, 0, 6.2832);
  cairo_stroke(cr);
  const std::wstring what = found ? std::wstring(result.hotspotId) + L": " + result.actionText : L"nothing to do";
  // Takes 6 pixels a character as a rough width to choose the side. On a screen 240 wide with the
  // tap at 200, room is 28; ten characters need 60, so the label starts at 200 - 10 - 60 = 130.
  const double room = gContext.screenWidth - request.point.x - 12.0;
  const double labelX = room > 6.0 * what.size() ? request.point.x + 10 : request.point.x - 10 - 6.0 * what.size();
  Label(cr, labelX < 0 ? 0 : labelX, request.point.y + 8, what, 9);
}

void Legend(cairo_t* cr, const PanelPageView& view, const std::wstring& cacheState, int width, int height) {
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_rectangle(cr, 0, height, width, kLegendHeight);
  cairo_fill(cr);
  const TapGeometry& g = view.geometry;
  const std::wstring mode = g.titanium ? L"titanium, pluginheight " + std::to_wstring(g.pluginHeight) + L", shift " +
                                             std::to_wstring(g.stylusShift)
                                       : std::wstring(L"not titanium");
  // The two rows take 14 pixels each, from 1 and from 17 below the screen, which fits
  // kLegendHeight. A larger font or a third row needs a larger band, or Label pushes the text
  // upwards.
  Label(cr, 2, height + 1, view.panel + L" " + view.page + L"   " + gContext.resolutionTag + L"   cache " + cacheState,
        10);
  Label(cr, 2, height + 17, mode + L", offset [Offsets] " + g.offsetKey + L" = " + std::to_wstring(g.verticalOffset),
        10);
}

void DrawHotspot(cairo_t* cr, PanelPageView& view, const HotspotView& hotspot, Findings* notes) {
  Picture(cr, hotspot, notes);
  const std::wstring reason = PassedOverReason(view, hotspot);
  if (reason.empty() && hotspot.isGrid) Grid(cr, view, hotspot);
  Outline(cr, hotspot.screenRect, reason.empty() ? kLive : kPassed, !reason.empty());
  Label(cr, hotspot.screenRect.left + 3, hotspot.screenRect.top + 3,
        reason.empty() ? hotspot.id : hotspot.id + L" (" + reason + L")", 10);
}

void Paint(cairo_t* cr, const DrawRequest& request, PanelPageView& view, const std::wstring& cacheState,
           Findings* notes) {
  const int width = gContext.screenWidth;
  const int height = gContext.screenHeight;
  gCanvasWidth = width;
  gCanvasHeight = height + kLegendHeight;
  // Without antialiasing the edges are not blended, so outlines keep their exact colours.
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  SetColour(cr, kBackground);
  cairo_paint(cr);
  if (view.geometry.titanium) {
    SetColour(cr, kPanelBand);
    cairo_rectangle(cr, 0, view.geometry.stylusShift, width, view.geometry.pluginHeight);
    cairo_fill(cr);
  }
  // A tap takes the first live hotspot of the cache under the stylus: the
  // passed-over ones go below every live one, and of the live ones the first
  // of the cache is drawn last, on top.
  for (const bool live : {false, true}) {
    for (auto it = view.hotspots.rbegin(); it != view.hotspots.rend(); ++it) {
      if (PassedOverReason(view, *it).empty() == live) DrawHotspot(cr, view, *it, notes);
    }
  }
  if (request.tap) TapMark(cr, request, view);
  Legend(cr, view, cacheState, width, height);
}

std::string CacheBytes(const wchar_t* path) {
  std::wstring text;
  // The mark keeps a missing cache apart from an empty one, which gives an empty string.
  return ReadDeviceText(path, &text) ? EncodeUtf8(text) : std::string("\x01missing");
}

}  // namespace

std::string CacheFileBytes(const std::wstring& panel, const std::wstring& page) {
  PanelPageView paths;
  // Only the paths are composed, as reading the page could build the cache whose earlier state is
  // wanted here.
  ComposePanelPaths(panel, page, &paths);
  return CacheBytes(paths.cachePath);
}

int DrawPage(const DrawRequest& request) {
  const std::string& before = request.cacheBefore;
  PanelPageView view;
  ReadPanelPage(request.panel, request.page, &view);
  // Must follow ReadPanelPage: a difference from cacheBefore is what shows that the cache was
  // rebuilt.
  const std::string after = CacheBytes(view.cachePath);
  const std::wstring cacheState = !view.cacheRead ? L"missing (no hotspots)"
                                  : before == after ? L"current"
                                                    : L"rebuilt from the layout";
  const int width = gContext.screenWidth;
  const int height = gContext.screenHeight + kLegendHeight;
  cairo_surface_t* surface = request.svg ? cairo_svg_surface_create(request.output.c_str(), width, height)
                                         : cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  cairo_t* cr = cairo_create(surface);
  Findings notes;
  Paint(cr, request, view, cacheState, &notes);
  notes.Print(stdout, false);
  cairo_destroy(cr);
  cairo_status_t status = CAIRO_STATUS_SUCCESS;
  if (!request.svg) status = cairo_surface_write_to_png(surface, request.output.c_str());
  // Finishing is what completes an SVG file, so its write errors show only in the surface status
  // read afterwards. A PNG error from the line above is kept, not overwritten.
  cairo_surface_finish(surface);
  if (status == CAIRO_STATUS_SUCCESS) status = cairo_surface_status(surface);
  // The context and the surface must both be gone before Cairo's static data is reset, and Cairo
  // must let go of its fonts before fontconfig shuts down.
  cairo_surface_destroy(surface);
  // Cairo and fontconfig keep their font caches until told to let them go.
  cairo_debug_reset_static_data();
  FcFini();
  if (status != CAIRO_STATUS_SUCCESS) {
    std::fprintf(stderr, "orva_author: %s cannot be written: %s\n", request.output.c_str(),
                 cairo_status_to_string(status));
    return 2;
  }
  return 0;
}
