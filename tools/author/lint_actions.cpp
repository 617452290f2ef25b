// The checks of an action text: a #GOTO whose page or panel the lists do not
// hold, a launch whose target is empty or names a device file that does not
// exist; and the press feedback settings.
#include "tools/author/lint.h"

#include "homescreen/home_keys.h"
#include "tapdispatch/context_adapters.h"
#include "tapdispatch/invocation_context.h"
#include "tapdispatch/launch_text.h"
#include "tools/author/author_device.h"

namespace {

std::wstring PagesOf(const std::wstring& panel) {
  const std::wstring key = std::wstring(kHomeKey) + L"\\" + panel;
  return gContext.registry.ReadLongString(HKEY_LOCAL_MACHINE, key.c_str(), L"Pages");
}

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
    findings->Add(file, line, Severity::kWarning,
                  prefix + L"the target " + Quoted(target) +
                      L" holds none of \"Page\", \"Left\", \"Right\" (letter case counts): no page keys are sent");
  }
}

void LintLaunch(const std::wstring& action, const std::string& file, int line, const std::wstring& what,
                Findings* findings) {
  wchar_t target[kTextCapacity];
  wchar_t parameters[kTextCapacity];
  SplitLaunchText(ExpandPathMacros(action.c_str()), target, parameters, kTextCapacity);
  const std::wstring prefix = what + L": " + Quoted(action) + L": ";
  if (target[0] == L'\0') {
    findings->Add(file, line, Severity::kWarning, prefix + L"the launch target is empty: nothing is launched");
  } else if (target[0] == L'\\' && !DeviceFileExists(target)) {
    findings->Add(file, line, Severity::kWarning, prefix + Quoted(target) + L" does not exist on the device");
  }
}

}  // namespace

void LintAction(const LintDevice& device, const std::wstring& panel, const std::wstring& page,
                const std::wstring& action, const std::string& file, int line, const std::wstring& what,
                Findings* findings) {
  if (ContainsText(action.c_str(), L"#GOTO")) {
    LintGoto(device, panel, page, action, file, line, what, findings);
  } else {
    LintLaunch(action, file, line, what, findings);
  }
}

void LintClickSettings(Findings* findings) {
  IniFile& settings = gContext.mainSettings;
  const std::string file = ProfileFile(gContext.mainSettingsPath);
  const std::wstring type = settings.GetString(L"Click", L"Type", L"BUTTON");
  const int typeLine = settings.CurrentEntry() != nullptr ? settings.CurrentEntry()->line : 0;
  if (type == L"NONE" || type == L"BUTTON") return;
  if (EqualNoCase(type.c_str(), L"NONE") || EqualNoCase(type.c_str(), L"BUTTON")) {
    findings->Add(file, typeLine, Severity::kWarning,
                  L"[Click] \"Type\" " + Quoted(type) +
                      L" is not \"NONE\" or \"BUTTON\" in this letter case: the feedback is a picture");
  }
  const std::wstring picture = settings.GetString(L"Click", L"Picture", L"");
  const int pictureLine = settings.CurrentEntry() != nullptr ? settings.CurrentEntry()->line : typeLine;
  if (picture.empty()) return;
  const std::wstring expanded = ExpandPathMacros(picture.c_str());
  if (!DeviceFileExists(expanded)) {
    findings->Add(file, pictureLine, Severity::kWarning,
                  L"[Click] \"Picture\" " + Quoted(expanded) + L" does not exist on the device: no feedback is drawn");
  }
}
