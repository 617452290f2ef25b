#include "tools/author/lint.h"

#include "homescreen/home_keys.h"
#include "homescreen/page_lists.h"
#include "tapdispatch/invocation_context.h"
#include "tools/author/author_device.h"

#include <algorithm>
#include <cwctype>

namespace {

// Edits (insert, remove, replace, swap two neighbours) between two names,
// letter case ignored.
size_t EditDistance(const std::wstring& a, const std::wstring& b) {
  std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
  for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  auto same = [](wchar_t x, wchar_t y) { return towupper(x) == towupper(y); };
  for (size_t i = 1; i <= a.size(); ++i) {
    for (size_t j = 1; j <= b.size(); ++j) {
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (same(a[i - 1], b[j - 1]) ? 0 : 1)});
      if (i > 1 && j > 1 && same(a[i - 1], b[j - 2]) && same(a[i - 2], b[j - 1])) {
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
      }
    }
  }
  return d[a.size()][b.size()];
}

LintDevice ReadDevice(Findings* findings) {
  RegistryHelper& registry = gContext.registry;
  LintDevice device;
  const wchar_t* markup = registry.ReadLongString(HKEY_LOCAL_MACHINE, kHomeKey, L"ExtensibilityXML");
  std::vector<wchar_t> order(kLongRegistryResult);
  if (!CutPanelOrderList(markup, order.data(), order.size())) {
    findings->Add(ProfileRegistryFile(), RegistryLine(kHomeKey, L"ExtensibilityXML"), Severity::kError,
                  L"\"ExtensibilityXML\" under HKLM\\" + std::wstring(kHomeKey) +
                      L" holds no panel order list (missing, empty or without a double-quoted part): there are no "
                      L"panels to check, and every #GOTO to another panel stops");
    return device;
  }
  device.orderText = order.data();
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

}  // namespace

std::vector<std::wstring> SplitList(const std::wstring& text) {
  std::vector<std::wstring> names;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(L';', start);
    if (end == std::wstring::npos) end = text.size();
    if (end > start) names.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return names;
}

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
  const size_t allowed = std::max<size_t>(1, std::min<size_t>(3, word.size() / 3));
  if (best == nullptr || bestDistance > allowed) return std::wstring();
  return L" (did you mean " + Quoted(*best) + L"?)";
}

int RegistryLine(const std::wstring& hklmKey, const wchar_t* valueName) {
  const RegKey* key = DeviceRegistryKey(hklmKey);
  if (key == nullptr) return 0;
  for (const RegValue& value : key->values) {
    if (value.form == RegValue::kComment) continue;
    const bool wanted = valueName == nullptr || valueName[0] == L'\0' ? value.isDefault || value.name.empty()
                                                                      : EqualNoCase(value.name.c_str(), valueName);
    if (wanted) return static_cast<int>(value.line);
  }
  return static_cast<int>(key->line);
}

std::wstring Quoted(const std::wstring& text) { return L"\"" + text + L"\""; }

void LintAll(Findings* findings) {
  const LintDevice device = ReadDevice(findings);
  LayoutRefusals refusals;
  for (LintPanel panel : device.panels) {
    if (!LintPanelName(panel, findings)) continue;
    LintPanelKeys(panel, findings);
    bool layoutChecked = false;
    for (const std::wstring& page : panel.pages) {
      const CacheBefore before = layoutChecked ? CacheBefore() : LookAtCacheBefore(panel.name, page);
      PanelPageView view;
      ReadPanelPage(panel.name, page, &view);
      if (!layoutChecked) {
        panel.hotspotsKnown = LintLayout(view, before, findings, &refusals);
        for (int which = 0; which < 2; ++which) LintDefinitionFile(device, panel, view, which, findings);
        layoutChecked = true;
      }
      LintPage(device, panel, view, findings);
    }
  }
  AddLayoutRefusals(refusals, findings);
  LintClickSettings(findings);
}
