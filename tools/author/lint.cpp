/*
 * Walks the panels of a device profile page by page and gathers, without tapping, what would go
 * wrong in a tap as findings. LintAll drives the run: it reads the panel order and the page lists
 * from the registry into a LintDevice, then hands each usable panel to the layout, band,
 * definition, page and overlap checks, which share one PanelPageView read anew for each page.
 * Layout refusals are held back until the panels are done, because several panels can share a
 * layout. RegistryLine and Suggestion give the messages their place and the nearest known name.
 */
#include "tools/author/lint.h"

#include "homescreen/home_keys.h"
#include "homescreen/page_lists.h"
#include "tapdispatch/invocation_context.h"
#include "tools/author/author_device.h"
#include "platform/common/wide_text.h"

#include <algorithm>
#include <cwctype>

namespace {

// Edits (insert, remove, replace, swap two neighbours) between two names,
// letter case ignored.
size_t EditDistance(const std::wstring& a, const std::wstring& b) {
  // d[i][j] is the distance between the first i letters of a and the first j of b, so row and
  // column 0 are plain counts of insertions or removals.
  std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
  for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  auto same = [](wchar_t x, wchar_t y) { return towupper(x) == towupper(y); };
  for (size_t i = 1; i <= a.size(); ++i) {
    for (size_t j = 1; j <= b.size(); ++j) {
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (same(a[i - 1], b[j - 1]) ? 0 : 1)});
      // Two swapped neighbours cost one edit, not two replacements: "Pgae1" is 1 away from
      // "Page1". The tests i > 1 and j > 1 keep the indexes two back inside the table.
      if (i > 1 && j > 1 && same(a[i - 1], b[j - 2]) && same(a[i - 2], b[j - 1])) {
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
      }
    }
  }
  return d[a.size()][b.size()];
}

// Without an order list this adds one error and returns a device with no panels: the panel loop of
// LintAll then does nothing, but the checks after it still run.
LintDevice ReadDevice(Findings* findings) {
  RegistryHelper& registry = gContext.registry;
  LintDevice device;
  std::wstring order;
  if (!ReadPanelOrder(&order)) {
    findings->Add(ProfileRegistryFile(), RegistryLine(kHomeKey, L"ExtensibilityXML"), Severity::kError,
                  L"\"ExtensibilityXML\" under HKLM\\" + std::wstring(kHomeKey) +
                      L" holds no panel order list (missing, empty or without a double-quoted part): there are no "
                      L"panels to check, and every #GOTO to another panel stops");
    return device;
  }
  device.orderText = order;
  for (const std::wstring& name : SplitList(device.orderText)) {
    LintPanel panel;
    panel.name = name;
    const std::wstring key = std::wstring(kHomeKey) + L"\\" + name;
    panel.pagesText = registry.ReadLongString(HKEY_LOCAL_MACHINE, key.c_str(), L"Pages");
    panel.pages = SplitList(panel.pagesText);
    device.panels.push_back(panel);
  }
  return device;
}

bool LintPanelName(const LintPanel& panel, Findings* findings) {
  if (IsUsablePanelName(panel.name.c_str())) return true;
  findings->Add(ProfileRegistryFile(), RegistryLine(kHomeKey, L"ExtensibilityXML"), Severity::kError,
                L"panel " + Quoted(panel.name) +
                    L" of the panel order list holds \"\\\", \"/\" or a control character, or is \".\" or \"..\": "
                    L"a tap on it does nothing");
  return false;
}

void LintPanelKeys(const LintPanel& panel, Findings* findings) {
  const std::wstring key = std::wstring(kHomeKey) + L"\\" + panel.name;
  if (DeviceRegistryKey(key) == nullptr) {
    findings->Add(ProfileRegistryFile(), RegistryLine(kHomeKey, L"ExtensibilityXML"), Severity::kWarning,
                  L"panel " + Quoted(panel.name) + L" of the panel order list has no key HKLM\\" + key);
  }
  if (panel.pages.empty()) {
    findings->Add(ProfileRegistryFile(), RegistryLine(key, L"Pages"), Severity::kWarning,
                  L"panel " + Quoted(panel.name) + L" has no \"Pages\" under HKLM\\" + key +
                      L": its pages cannot be checked, and a #GOTO to one of its pages stops");
  }
}

// A panel that has its key with "Pages" but is not in the panel order list:
// the home screen never shows it, and every #GOTO to it stops.
void LintUnorderedPanels(const LintDevice& device, Findings* findings) {
  const std::wstring home = L"HKEY_LOCAL_MACHINE\\" + std::wstring(kHomeKey) + L"\\";
  for (const RegKey& key : DeviceRegistry().keys) {
    if (key.path.size() <= home.size() || !EqualNoCase(key.path.substr(0, home.size()).c_str(), home.c_str())) continue;
    const std::wstring name = key.path.substr(home.size());
    // A further backslash means a key deeper than a panel's own. A panel listed in another letter
    // case does get its finding, with the listed spelling suggested at distance 0.
    if (name.find(L'\\') != std::wstring::npos || InList(device.orderText, name)) continue;
    const std::wstring panelKey = std::wstring(kHomeKey) + L"\\" + name;
    if (gContext.registry.ReadLongString(HKEY_LOCAL_MACHINE, panelKey.c_str(), L"Pages")[0] == L'\0') continue;
    std::vector<std::wstring> panels;
    for (const LintPanel& p : device.panels) panels.push_back(p.name);
    findings->Add(ProfileRegistryFile(), static_cast<int>(key.line), Severity::kWarning,
                  L"panel " + Quoted(name) + L" has its key and \"Pages\" but is not in the panel order list " +
                      Quoted(device.orderText) + Suggestion(name, panels) +
                      L": the home screen never shows it, lint does not check it, and every #GOTO to it stops");
  }
}

}  // namespace

bool ReadPanelOrder(std::wstring* order) {
  const wchar_t* markup = gContext.registry.ReadLongString(HKEY_LOCAL_MACHINE, kHomeKey, L"ExtensibilityXML");
  std::vector<wchar_t> list(kLongRegistryResult);
  if (!CutPanelOrderList(markup, list.data(), list.size())) return false;
  *order = list.data();
  return true;
}

// An empty name holds a place in the list but names nothing to check.
std::vector<std::wstring> SplitList(const std::wstring& text) {
  std::vector<std::wstring> names = ListNames(text.c_str());
  names.erase(std::remove(names.begin(), names.end(), std::wstring()), names.end());
  return names;
}

// Asks for the way from the name to itself, which exists only if the list holds the name; the
// steps are not needed. An empty name is refused before the search.
bool InList(const std::wstring& list, const std::wstring& name) {
  int steps = 0;
  return !name.empty() && ListDistance(list.c_str(), name.c_str(), name.c_str(), &steps);
}

std::wstring Suggestion(const std::wstring& word, const std::vector<std::wstring>& candidates) {
  const std::wstring* best = nullptr;
  size_t bestDistance = 0;
  for (const std::wstring& candidate : candidates) {
    if (candidate == word) continue;
    const size_t distance = EditDistance(word, candidate);
    if (best == nullptr || distance < bestDistance) {
      best = &candidate;
      bestDistance = distance;
    }
  }
  // About a third of the word may differ, but at least 1 and at most 3 edits: 2 letters allow 1, 7
  // allow 2, and 12 allow 3, not 4.
  const size_t allowed = std::max<size_t>(1, std::min<size_t>(3, word.size() / 3));
  if (best == nullptr || bestDistance > allowed) return std::wstring();
  return L" (did you mean " + Quoted(*best) + L"?)";
}

int RegistryLine(const std::wstring& hklmKey, const wchar_t* valueName) {
  const RegKey* key = DeviceRegistryKey(hklmKey);
  if (key == nullptr) return 0;
  for (const RegValue& value : key->values) {
    if (value.form == RegValue::kComment) continue;
    // The whole condition before the question mark tests for a null or empty name, which asks for
    // the key's default value; other names are compared with letter case ignored.
    const bool wanted = valueName == nullptr || valueName[0] == L'\0' ? value.isDefault || value.name.empty()
                                                                      : EqualNoCase(value.name.c_str(), valueName);
    if (wanted) return static_cast<int>(value.line);
  }
  return static_cast<int>(key->line);
}

std::wstring Quoted(const std::wstring& text) { return L"\"" + text + L"\""; }

std::wstring FoldedName(const std::wstring& name) {
  std::wstring folded = name;
  for (wchar_t& c : folded) c = (c >= L'a' && c <= L'z') ? static_cast<wchar_t>(c - L'a' + L'A') : c;
  return folded;
}

void LintAll(Findings* findings) {
  const LintDevice device = ReadDevice(findings);
  LayoutRefusals refusals;
  // Taken by copy, because the answer of LintLayout is written into hotspotsKnown for the panel's
  // later checks.
  for (LintPanel panel : device.panels) {
    if (!LintPanelName(panel, findings)) continue;
    LintPanelKeys(panel, findings);
    bool layoutChecked = false;
    LayoutLines lines;
    std::vector<std::vector<bool>> live;
    PanelPageView view;
    for (const std::wstring& page : panel.pages) {
      // Must come before ReadPanelPage, after which the cache may no longer be what it was.
      const CacheBefore before = layoutChecked ? CacheBefore() : LookAtCacheBefore(panel.name, page);
      ReadPanelPage(panel.name, page, &view);
      if (!layoutChecked) {
        // Done on the first page only, as the layout serves the whole panel. LintLayout goes
        // first: it fills lines for LintBand and LintOverlaps and settles hotspotsKnown, which
        // LintDefinitionFile reads. A panel without pages never gets here.
        panel.hotspotsKnown = LintLayout(view, before, findings, &refusals, &lines);
        if (panel.hotspotsKnown) LintBand(view, lines, findings);
        for (int which = 0; which < 2; ++which) LintDefinitionFile(device, panel, view, which, findings);
        layoutChecked = true;
      }
      LintPage(device, panel, view, findings);
      live.emplace_back();
      for (const HotspotView& hotspot : view.hotspots) live.back().push_back(hotspot.shows && hotspot.definedIn != 0);
    }
    // Waits for the end of the loop because it compares the live rows of all pages; view then
    // holds the last page read.
    if (panel.hotspotsKnown && !panel.pages.empty()) LintOverlaps(view, panel.pages, live, lines, findings);
  }
  AddLayoutRefusals(refusals, findings);
  LintUnorderedPanels(device, findings);
  LintClickSettings(findings);
}
