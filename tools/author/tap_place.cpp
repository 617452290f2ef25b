// What makes a tap of <panel> <page> other than the author meant, said
// before the tap runs: the tap itself goes on as the phone's would.
#include "tools/author/lint.h"

#include "homescreen/home_keys.h"
#include "tapdispatch/invocation_context.h"
#include "tools/author/author_device.h"

namespace {

// The list's name equal to name but for letter case, or empty.
std::wstring OtherCase(const std::vector<std::wstring>& names, const std::wstring& name) {
  for (const std::wstring& candidate : names) {
    // An exact match is skipped, as it is no difference in case: for "page1" a list holding
    // "Page1" gives "Page1".
    if (candidate != name && EqualNoCase(candidate.c_str(), name.c_str())) return candidate;
  }
  return std::wstring();
}

// A name that differs in case alone is told as such; a similar spelling is suggested when there is
// no such name.
std::wstring Hint(const std::vector<std::wstring>& names, const std::wstring& name) {
  const std::wstring other = OtherCase(names, name);
  if (!other.empty()) return L" (" + Quoted(other) + L" is, in its own letter case: names are compared exactly)";
  return Suggestion(name, names);
}

}  // namespace

// The three checks are independent, so one call can add up to three warnings. The registry and
// screen size come from gContext, which has to be set up before the call.
void LintTapPlace(const std::wstring& panel, const std::wstring& page, Findings* findings) {
  std::wstring order;
  const std::string registry = ProfileRegistryFile();
  // When the order list cannot be read there is nothing to compare with, and no warning is given.
  if (ReadPanelOrder(&order) && !InList(order, panel)) {
    findings->Add(registry, RegistryLine(kHomeKey, L"ExtensibilityXML"), Severity::kWarning,
                  L"panel " + Quoted(panel) + L" is not in the panel order list " + Quoted(order) +
                      Hint(SplitList(order), panel) + L": the home screen shows no such panel to tap");
  }
  const std::wstring panelKey = std::wstring(kHomeKey) + L"\\" + panel;
  const std::wstring pages = gContext.registry.ReadLongString(HKEY_LOCAL_MACHINE, panelKey.c_str(), L"Pages");
  if (!InList(pages, page)) {
    findings->Add(registry, RegistryLine(panelKey, L"Pages"), Severity::kWarning,
                  L"page " + Quoted(page) + L" is not in \"Pages\" of panel " + Quoted(panel) + L" (" + Quoted(pages) +
                      L")" + Hint(SplitList(pages), page) + L": the home screen never shows it");
  }
  // The view serves for its composed paths alone; its hotspots stay empty, as no page is read
  // here.
  PanelPageView view;
  ComposePanelPaths(panel, page, &view);
  if (!DeviceFileExists(view.layoutPath)) {
    // The line is 0 because a file that does not exist has no line to point at.
    findings->Add(ProfileFile(view.layoutPath), 0, Severity::kWarning,
                  L"there is no layout " + Quoted(view.layoutPath) + L" for the " +
                      std::to_wstring(gContext.screenWidth) + L"x" + std::to_wstring(gContext.screenHeight) +
                      L" screen: a tap finds no hotspot");
  }
}
