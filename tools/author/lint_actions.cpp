// The checks of an action text: a #GOTO whose page or panel the lists do not
// hold, a launch whose target is empty or names a device file that does not
// exist; and the press feedback settings.
#include "tools/author/lint.h"

#include "homescreen/home_keys.h"
#include "tapdispatch/context_adapters.h"
#include "tapdispatch/invocation_context.h"
#include "tapdispatch/launch_text.h"
#include "tools/author/author_device.h"

#include <unordered_map>

namespace {

// Read from the registry, not from device.panels, so that it also answers for a current panel
// missing from the order list, which LintGoto lets pass.
std::wstring PagesOf(const std::wstring& panel) {
  const std::wstring key = std::wstring(kHomeKey) + L"\\" + panel;
  return gContext.registry.ReadLongString(HKEY_LOCAL_MACHINE, key.c_str(), L"Pages");
}

// Gives at most one finding, and the order matters: the panel is settled first, since the page
// list is read from the target panel, then a page name, then a target that is neither page nor
// direction. A move within the current panel skips the panel test.
void LintGoto(const LintDevice& device, const std::wstring& panel, const std::wstring& page,
              const std::wstring& action, const std::string& file, int line, const std::wstring& what,
              Findings* findings) {
  wchar_t target[kTextCapacity];
  wchar_t targetPanel[kTextCapacity];
  ReadGotoWords(action.c_str(), page.c_str(), panel.c_str(), target, targetPanel, kTextCapacity);
  const std::wstring prefix = what + L": " + Quoted(action) + L": ";
  std::vector<std::wstring> panels;
  for (const LintPanel& p : device.panels) panels.push_back(p.name);
  if (panel != targetPanel && !InList(device.orderText, targetPanel)) {
    findings->Add(file, line, Severity::kError,
                  prefix + L"panel " + Quoted(targetPanel) + L" is not in the panel order list " +
                      Quoted(device.orderText) + L" (letter case counts)" + Suggestion(targetPanel, panels) +
                      L": the move stops");
    return;
  }
  const std::wstring pages = PagesOf(targetPanel);
  if (ContainsText(target, L"Page") && !InList(pages, target)) {
    findings->Add(file, line, Severity::kError,
                  prefix + L"page " + Quoted(target) + L" is not in \"Pages\" of panel " + Quoted(targetPanel) +
                      L" (" + Quoted(pages) + L", letter case counts)" + Suggestion(target, SplitList(pages)) +
                      L": nothing moves but a repaint");
    return;
  }
  if (!ContainsText(target, L"Page") && !ContainsText(target, L"Left") && !ContainsText(target, L"Right")) {
    // A page's name in another letter case ("page2") is a page meant.
    const std::wstring meant = Suggestion(target, SplitList(pages));
    // The suggestion decides the severity. With pages "Page1;Page2", the target "page2" is 1 edit
    // from the first and 0 from the second, so Page2 is offered as an error; "Settings" is farther
    // from both than the 2 edits it is allowed and stays a warning.
    findings->Add(file, line, meant.empty() ? Severity::kWarning : Severity::kError,
                  prefix + L"the target " + Quoted(target) +
                      L" holds none of \"Page\", \"Left\", \"Right\" (letter case counts)" +
                      (meant.empty() ? L": no page keys are sent"
                                     : L" and is not in \"Pages\" of panel " + Quoted(targetPanel) + L" (" +
                                           Quoted(pages) + L")" + meant + L": nothing moves but a repaint"));
  }
}

// "%MyMusic%" and the like: a macro's name in another letter case, which
// the expansion leaves as it is (its markers match exactly).
void LintMacroCase(const std::wstring& expanded, const std::string& file, int line, const std::wstring& prefix,
                   Findings* findings) {
  // The search goes on from open + 1, not from behind the closing mark, because that mark may open
  // the next pair: "%a%b%" is tried as "%a%" and then as "%b%".
  for (size_t open = expanded.find(L'%'); open != std::wstring::npos; open = expanded.find(L'%', open + 1)) {
    const size_t close = expanded.find(L'%', open + 1);
    if (close == std::wstring::npos) return;
    const std::wstring token = expanded.substr(open, close - open + 1);
    std::wstring raised = token;
    for (wchar_t& c : raised) c = (c >= L'a' && c <= L'z') ? static_cast<wchar_t>(c - L'a' + L'A') : c;
    // Keeps stray percent signs quiet: the pair must hold small letters, and its raised form must
    // be a macro, which shows in the expansion changing it. In "50% off, 20% more" the piece "%
    // off, 20%" is no macro when raised and is passed over.
    if (raised != token && raised != ExpandPathMacros(raised.c_str())) {
      findings->Add(file, line, Severity::kWarning,
                    prefix + Quoted(token) + L" is not a macro (macros are written exactly so: " + Quoted(raised) +
                        L"): it stays in the text as it is");
    }
  }
}

// Macros are expanded before the split, so the target is judged as the path it becomes.
// LintMacroCase gets the expanded text too: correctly written macros are already replaced there
// and cannot be reported.
void LintLaunch(const std::wstring& action, const std::string& file, int line, const std::wstring& what,
                Findings* findings) {
  wchar_t target[kTextCapacity];
  wchar_t parameters[kTextCapacity];
  const std::wstring expanded = ExpandPathMacros(action.c_str());
  SplitLaunchText(expanded.c_str(), target, parameters, kTextCapacity);
  const std::wstring prefix = what + L": " + Quoted(action) + L": ";
  LintMacroCase(expanded, file, line, prefix, findings);
  if (target[0] == L'\0') {
    findings->Add(file, line, Severity::kWarning, prefix + L"the launch target is empty: nothing is launched");
  } else if (target[0] == L'\\' && !DeviceFileExists(target) && !DeviceFolderExists(target)) {
    // Only a target that begins with a backslash is looked up, and a folder is as good as a file;
    // other forms get no finding. The macro test changes the wording alone, to explain a path the
    // author did not write.
    const bool macro = action.size() > 1 && action[0] == L'%';
    findings->Add(file, line, Severity::kWarning,
                  prefix + (macro ? L"its target expands to " : L"") + Quoted(target) +
                      L", which does not exist on the device (file names ignore letter case there)");
  }
}

}  // namespace

void LintAction(const LintDevice& device, const std::wstring& panel, const std::wstring& page,
                const std::wstring& action, const std::string& file, int line, const std::wstring& what,
                Findings* findings) {
  // "#GOTO" anywhere in the text makes it a page move; everything else, an empty text included, is
  // checked as a launch.
  if (ContainsText(action.c_str(), L"#GOTO")) {
    LintGoto(device, panel, page, action, file, line, what, findings);
  } else {
    LintLaunch(action, file, line, what, findings);
  }
}

// A key given twice (a section repeated below, say): the first counts.
void LintRepeatedSettings(const IniFile& settings, const std::string& file, Findings* findings) {
  std::unordered_map<std::wstring, int> seen;  // "section\nkey", folded -> its first line
  for (const IniEntry& entry : settings.Entries()) {
    // The line break keeps apart pairs that would otherwise run together, such as "ab" with "c"
    // and "a" with "bc". emplace leaves an existing entry alone, so a third occurrence still
    // points to the first line.
    const auto first = seen.emplace(FoldedName(std::wstring(entry.section) + L"\n" + std::wstring(entry.key)),
                                    entry.line);
    if (first.second) continue;
    findings->Add(file, entry.line, Severity::kWarning,
                  L"[" + std::wstring(entry.section) + L"] " + Quoted(entry.key) +
                      L" is given again (letter case is ignored): the first one counts, line " +
                      std::to_wstring(first.first->second) + L"; this one is never read");
  }
}

void LintClickSettings(Findings* findings) {
  IniFile& settings = gContext.mainSettings;
  const std::string file = ProfileFile(gContext.mainSettingsPath);
  LintRepeatedSettings(settings, file, findings);
  const std::wstring type = settings.GetString(L"Click", L"Type", L"BUTTON");
  // CurrentEntry belongs to the latest lookup, so it is asked right after GetString and before
  // "Picture" is read. Where it is null, the finding has no line.
  const int typeLine = settings.CurrentEntry() != nullptr ? settings.CurrentEntry()->line : 0;
  if (type == L"NONE" || type == L"BUTTON") return;
  // A type such as "button" gets its warning and the check still goes on to the picture. A missing
  // "Type" never comes this far: it reads as BUTTON and returns above.
  if (EqualNoCase(type.c_str(), L"NONE") || EqualNoCase(type.c_str(), L"BUTTON")) {
    findings->Add(file, typeLine, Severity::kWarning,
                  L"[Click] \"Type\" " + Quoted(type) +
                      L" is not \"NONE\" or \"BUTTON\" in this letter case: the feedback is a picture");
  }
  const std::wstring picture = settings.GetString(L"Click", L"Picture", L"");
  const int pictureLine = settings.CurrentEntry() != nullptr ? settings.CurrentEntry()->line : typeLine;
  // An empty or missing "Picture" gives no finding. A given one is looked up, and shown in the
  // message, with its macros expanded.
  if (picture.empty()) return;
  const std::wstring expanded = ExpandPathMacros(picture.c_str());
  if (!DeviceFileExists(expanded)) {
    findings->Add(file, pictureLine, Severity::kWarning,
                  L"[Click] \"Picture\" " + Quoted(expanded) + L" does not exist on the device: no feedback is drawn");
  }
}
