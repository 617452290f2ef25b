// lint: checks a device profile's panels without tapping, from the rules a
// tap follows. For each panel of the panel order list and each page of its
// "Pages": the layout and the panel's layers, the hotspots and their image
// values, the definition files and their sections, keys, grids and actions.
#ifndef ORVA_TOOLS_AUTHOR_LINT_H
#define ORVA_TOOLS_AUTHOR_LINT_H

#include "tools/author/findings.h"
#include "tools/author/panel_page.h"

#include "layoutcache/xml_document.h"

#include <map>
#include <string>
#include <vector>

// What the checks of one panel share.
struct LintPanel {
  std::wstring name;
  std::wstring pagesText;
  std::vector<std::wstring> pages;
  // False when the layout gives the panel no hotspots of its own (refused,
  // or without the panel's layers): names that match no hotspot are then
  // not named one by one.
  bool hotspotsKnown = true;
};

struct LintDevice {
  std::wstring orderText;  // the panel order list
  std::vector<LintPanel> panels;
};

// Runs every check; the context must be started.
void LintAll(Findings* findings);

// The checks, by what they look at (lint_*.cpp).
// The cache as it was before the builder ran for the panel, and what the
// layout gives now (built beside it).
struct CacheBefore {
  bool existed = false;
  std::string bytes;
  bool freshBuilt = false;
  std::string fresh;
};
CacheBefore LookAtCacheBefore(const std::wstring& panel, const std::wstring& page);
// A refused layout is one finding, however many panels share it, at the
// place the author must mend, with what a tap on each panel then does.
struct LayoutRefusal {
  XmlRefusal refusal;
  std::wstring devicePath;
  std::vector<std::wstring> consequences;  // one a panel
};
using LayoutRefusals = std::map<std::string, LayoutRefusal>;  // by the profile's layout file
using LayoutLines = std::map<std::wstring, int>;  // hotspot ID as the layout spells it -> its line
// True when the layout gives the panel its hotspots.
bool LintLayout(PanelPageView& view, const CacheBefore& before, Findings* findings, LayoutRefusals* refusals,
                LayoutLines* lines);
void AddLayoutRefusals(const LayoutRefusals& refusals, Findings* findings);
void LintPage(const LintDevice& device, const LintPanel& panel, PanelPageView& view, Findings* findings);
void LintGrid(const LintDevice& device, PanelPageView& view, const HotspotView& hotspot, const std::string& file,
              Findings* findings);
void LintDefinitionFile(const LintDevice& device, const LintPanel& panel, PanelPageView& view, int which,
                        Findings* findings);
void LintAction(const LintDevice& device, const std::wstring& panel, const std::wstring& page,
                const std::wstring& action, const std::string& file, int line, const std::wstring& what,
                Findings* findings);
void LintClickSettings(Findings* findings);
// Hotspots a tap on the panel cannot reach, and an [Offsets] key the tap
// does not read in the panel's mode.
void LintBand(const PanelPageView& view, const LayoutLines& lines, Findings* findings);
// Hotspots that overlap where both are live on a page: live[p][i] says
// whether hotspot i (cache order) is taken by a tap on page p.
void LintOverlaps(const PanelPageView& view, const std::vector<std::wstring>& pages,
                  const std::vector<std::vector<bool>>& live, const LayoutLines& lines, Findings* findings);

// Helpers shared by the checks.
bool ReadPanelOrder(std::wstring* order);  // the panel order list, as page switching cuts it
// Before a tap of <panel> <page>: warnings for a panel that is not in the
// panel order (in another letter case, say), a page not in its "Pages", and
// a screen size with no layout of its own.
void LintTapPlace(const std::wstring& panel, const std::wstring& page, Findings* findings);
std::vector<std::wstring> SplitList(const std::wstring& text);  // names between ";"
bool InList(const std::wstring& list, const std::wstring& name);  // as page switching finds it
// " (did you mean "X"?)" for the candidate closest to word, or empty.
std::wstring Suggestion(const std::wstring& word, const std::vector<std::wstring>& candidates);
// The registry file and the line of a value of a key below HKLM (the key's
// line when the value is missing, 0 when the key is too).
int RegistryLine(const std::wstring& hklmKey, const wchar_t* valueName);
std::wstring Quoted(const std::wstring& text);
// The name as EqualNoCase compares it (ASCII letters raised): a key of sets.
std::wstring FoldedName(const std::wstring& name);

#endif
