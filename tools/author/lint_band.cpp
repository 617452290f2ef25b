// Where a panel's hotspots can be tapped: in titanium mode the panel is a
// band of "pluginheight" pixels in the middle of the screen, and the tap
// moves the stylus up by the band's top, so a hotspot outside the band (its
// Top written in screen coordinates, a keypad taller than the band) is never
// under a stylus that lies on the panel. And the [Offsets] key that the tap
// reads in the panel's mode: the other one is never read.
#include "tools/author/lint.h"

#include "platform/common/explanation_text.h"
#include "tapdispatch/invocation_context.h"
#include "tools/author/author_device.h"

namespace {

std::wstring Range(long long from, long long to) { return std::to_wstring(from) + L" to " + std::to_wstring(to); }

void LintOffsetKeys(const PanelPageView& view, Findings* findings) {
  IniFile& settings = gContext.mainSettings;
  const std::wstring panelKey = view.panel + L"_" + gContext.resolutionTag;
  const std::wstring unread = view.geometry.titanium ? panelKey : std::wstring(gContext.resolutionTag);
  if (!view.geometry.titanium && settings.FindEntry(L"Offsets", panelKey.c_str()) != nullptr) return;
  if (!settings.HasEntry(L"Offsets", unread.c_str())) return;
  const int line = settings.CurrentEntry() != nullptr ? settings.CurrentEntry()->line : 0;
  findings->Add(ProfileFile(gContext.mainSettingsPath), line, Severity::kWarning,
                L"[Offsets] " + Quoted(unread) + L" is not read for panel " + Quoted(view.panel) + L": its layout is " +
                    (view.geometry.titanium ? L"titanium" : L"bronze") + L", so a tap reads [Offsets] " +
                    Quoted(view.geometry.offsetKey) +
                    (view.geometry.titanium ? L" (one offset for every panel)" : L" (the panel's own offset)"));
}

// The rows and columns a tap on the panel can reach, in cache coordinates,
// and the same in words with their numbers.
struct Band {
  long long bottom;
  long long width;
  std::wstring words;

  bool Touches(const RECT& r) const { return r.bottom > 0 && r.top < bottom && r.right > 0 && r.left < width; }
  bool Holds(const RECT& r) const { return r.top >= 0 && r.bottom <= bottom && r.left >= 0 && r.right <= width; }
};

Band PanelBand(const TapGeometry& g) {
  Band band{g.titanium ? g.pluginHeight : static_cast<long long>(gContext.screenHeight), gContext.screenWidth, L""};
  band.words = g.titanium ? L"the panel's band is screen rows " + Range(g.stylusShift, g.stylusShift + g.pluginHeight) +
                                L" (\"pluginheight\" " + std::to_wstring(g.pluginHeight) + L" in the middle of the " +
                                std::to_wstring(gContext.screenHeight) + L"-pixel screen), layout rows " +
                                Range(0 - static_cast<long long>(g.verticalOffset), g.pluginHeight - g.verticalOffset) +
                                L" with the offset " + std::to_wstring(g.verticalOffset)
                          : L"the screen is rows 0 to " + std::to_wstring(gContext.screenHeight);
  band.words += L" and columns 0 to " + std::to_wstring(band.width);
  return band;
}

// " (nor cells C D)": the cells of a grid that no tap reaches.
std::wstring CellsOutOfReach(const HotspotView& hotspot, const Band& band) {
  std::wstring cells;
  for (int k = 0; hotspot.isGrid && k < hotspot.grid.cells.count; ++k) {
    if (band.Touches(hotspot.grid.cells.cell[k])) continue;
    cells += (cells.empty() ? L"" : L" ") + std::wstring(1, static_cast<wchar_t>(kFirstCellLetter + k));
  }
  return cells.empty() ? cells : L" (nor cells " + cells + L")";
}

}  // namespace

void LintBand(const PanelPageView& view, const LayoutLines& lines, Findings* findings) {
  LintOffsetKeys(view, findings);
  const Band band = PanelBand(view.geometry);
  const std::string file = ProfileFile(view.layoutPath);
  for (const HotspotView& hotspot : view.hotspots) {
    const RECT& r = hotspot.cacheRect;
    if (r.right <= r.left || r.bottom <= r.top || band.Holds(r)) continue;  // no area: said by the layout's checks
    const bool reachable = band.Touches(r);
    const auto line = lines.find(hotspot.id);
    findings->Add(file, line == lines.end() ? 0 : line->second, reachable ? Severity::kWarning : Severity::kError,
                  L"hotspot " + Quoted(hotspot.id) + L" lies " + (reachable ? L"partly " : L"") +
                      L"outside the panel: on the screen it covers " + RectText(hotspot.screenRect) + L", but " +
                      band.words + L": " +
                      (reachable ? L"a tap on the part outside never reaches it" + CellsOutOfReach(hotspot, band)
                                 : L"no tap can reach it"));
  }
}
