// Every target of a panel page, where a tap on it lands on the screen: each
// hotspot, and each cell of a grid hotspot, at the centre of its rectangle.
#ifndef ORVA_TOOLS_AUTHOR_TAP_TARGETS_H
#define ORVA_TOOLS_AUTHOR_TAP_TARGETS_H

#include "platform/common/explanation.h"
#include "tapdispatch/tap_resolution.h"
#include "tools/author/page_stores.h"
#include "tools/author/panel_page.h"

#include <string>
#include <vector>

struct TapTarget {
  std::wstring name;  // "Id" or "Id:Cell"
  RECT screenRect = {};
  POINT point = {};
};

std::vector<TapTarget> TapTargets(const PanelPageView& view);

// The target named "Id" or "Id:Cell" (the id as the layout spells it, letter
// case ignored; the cell letter exact). False with the names that exist.
bool FindTapTarget(const PanelPageView& view, const std::wstring& name, TapTarget* target, std::wstring* known);

// Runs Orvalink in-process on the device, as the home screen would start it
// for a tap at point with its focus on panel and page: its explanation lines
// and its trace lines.
struct TapRun {
  std::vector<std::wstring> explanation;
  std::vector<std::string> effects;
};
TapRun RunTap(const std::wstring& panel, const std::wstring& page, POINT point);
// The same after AimPage: many taps of one page write the focus once. With
// keep, only the explanation lines it accepts are kept; with kDecisions the
// run is asked for the lines of what it weighed only (a scan's line for each
// hotspot it passes is most of a run's lines, and most of its cost). With
// stores, the run takes the files it reads from them (read once per page).
// Under a SimDeviceHold, the run's effects are the trace lines it kept.
using ExplanationFilter = bool (*)(const wchar_t* line);
TapRun RunAimedTap(const std::wstring& panel, const std::wstring& page, POINT point,
                   ExplanationFilter keep = nullptr, ExplanationDetail detail = ExplanationDetail::kEveryLine,
                   PageStores* stores = nullptr);
bool AimPage(const std::wstring& panel, const std::wstring& page);

// Resolves a tap at point as Orvalink does, without carrying out its action:
// the hotspot, the feedback rectangle (screen coordinates) and the action.
// False when the tap has nothing to do. Restarts the context.
bool ResolveTapAt(const std::wstring& panel, const std::wstring& page, POINT point, TapResult* result);

// Puts the stylus at point and the home screen's focus on panel and page.
bool AimTap(const std::wstring& panel, const std::wstring& page, POINT point);

#endif
