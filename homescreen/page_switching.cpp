#include "homescreen/page_switching.h"

#include "homescreen/home_keys.h"
#include "homescreen/home_windows.h"
#include "homescreen/page_lists.h"
#include "platform/common/explanation.h"
#include "platform/common/wide_text.h"
#include "settings/registry_helper.h"

#include <climits>
#include <cwchar>
#include <string>
#include <vector>

namespace {

// A step count as the int that SendPageSteps takes, saturated.
int ClampSteps(long long steps) {
  if (steps > INT_MAX) return INT_MAX;
  if (steps < -static_cast<long long>(INT_MAX)) return -INT_MAX;
  return static_cast<int>(steps);
}

// A run of steps in words: "2 steps down (VK_DOWN)", "0 steps", with the cut
// of a run longer than kMaxStepRun.
std::wstring StepWords(int steps, const wchar_t* forward, const wchar_t* back) {
  const long long count = steps < 0 ? -static_cast<long long>(steps) : steps;
  std::wstring words = DecimalText(count) + (count == 1 ? L" step" : L" steps");
  if (count != 0) words += std::wstring(L" ") + (steps > 0 ? forward : back);
  if (count > kMaxStepRun) words += L", cut to " + DecimalText(kMaxStepRun);
  return words;
}

// Moves the panel focus from currentPanel to targetPanel along the panel
// order list. False when the list or one of the names is missing. The
// markup and the list are read whole: real home-screen markup is long.
bool MovePanelFocus(HWND window, const wchar_t* currentPanel, const wchar_t* targetPanel,
                    RegistryHelper& registry) {
  const wchar_t* markup = registry.ReadLongString(HKEY_LOCAL_MACHINE, kHomeKey, L"ExtensibilityXML");
  std::vector<wchar_t> order(kLongRegistryResult);
  if (!CutPanelOrderList(markup, order.data(), order.size())) {
    EXPLAIN(L"goto: \"ExtensibilityXML\" under HKLM\\%ls holds no panel order list (missing, empty or without a "
            L"double-quoted part): stopped",
            kHomeKey);
    return false;
  }
  int steps = 0;
  if (!ListDistance(order.data(), currentPanel, targetPanel, &steps)) {
    EXPLAIN(L"goto: panel \"%ls\" is not in the panel order list \"%ls\" (letter case counts): stopped",
            wcsstr(order.data(), currentPanel) == nullptr ? currentPanel : targetPanel, order.data());
    return false;
  }
  EXPLAIN(L"goto: panel order list \"%ls\": from \"%ls\" to \"%ls\" is %ls", order.data(), currentPanel,
          targetPanel, StepWords(steps, L"down (VK_DOWN)", L"up (VK_UP)").c_str());
  SendPanelSteps(window, steps);
  return true;
}

void MovePageFocus(HWND window, const wchar_t* pages, const wchar_t* currentPage,
                   const wchar_t* target) {
  int steps = 0;
  // A current page that is not in the list gives no start: no keys.
  if (!ListDistance(pages, currentPage, target, &steps)) {
    EXPLAIN(L"goto: the current page \"%ls\" is not in the pages \"%ls\": no page keys", currentPage, pages);
    return;
  }
  EXPLAIN(L"goto: pages \"%ls\": from \"%ls\" to \"%ls\" is %ls", pages, currentPage, target,
          StepWords(steps, L"right (VK_RIGHT)", L"left (VK_LEFT)").c_str());
  if (steps != 0) SendPageSteps(window, steps);
}

}  // namespace

bool SwitchPanelPage(HWND window, const wchar_t* currentPanel, wchar_t* currentPage,
                     const wchar_t* targetPanel, const wchar_t* target) {
  if (window == nullptr) {
    window = FindPanelHostWindow();
    EXPLAIN(L"goto: %ls", window != nullptr ? L"the panel host window (DesktopExplorerWindow > CHSPlugin > Confetti) found"
                                            : L"no panel host window (DesktopExplorerWindow > CHSPlugin > Confetti): stopped");
  }
  if (window == nullptr) return false;

  RegistryHelper registry;
  if (wcscmp(currentPanel, targetPanel) != 0) {
    // A panel that has just received the focus shows its first page.
    CopyText(currentPage, kTextCapacity, L"Page1");
    EXPLAIN(L"goto: another panel: the current page counts as \"Page1\"");
    if (!MovePanelFocus(window, currentPanel, targetPanel, registry)) return false;
  }

  const std::wstring pages =
      registry.ReadLongString(HKEY_LOCAL_MACHINE, PanelKeyPath(targetPanel).text, L"Pages");

  if (ContainsText(target, L"Page")) {
    if (!ContainsText(pages.c_str(), target)) {
      EXPLAIN(L"goto: the target page \"%ls\" is not in \"Pages\" of HKLM\\%ls (\"%ls\"): stopped after a repaint",
              target, PanelKeyPath(targetPanel).text, pages.c_str());
      InvalidateRect(window, nullptr, TRUE);
      return false;
    }
    MovePageFocus(window, pages.c_str(), currentPage, target);
  }
  if (ContainsText(target, L"Left")) {
    const int steps = ClampSteps(-static_cast<long long>(StepCount(target, 4)));
    EXPLAIN(L"goto: \"%ls\" holds \"Left\": %ls", target, StepWords(steps, L"right (VK_RIGHT)", L"left (VK_LEFT)").c_str());
    SendPageSteps(window, steps);
  }
  if (ContainsText(target, L"Right")) {
    const int steps = ClampSteps(StepCount(target, 5));
    EXPLAIN(L"goto: \"%ls\" holds \"Right\": %ls", target, StepWords(steps, L"right (VK_RIGHT)", L"left (VK_LEFT)").c_str());
    SendPageSteps(window, steps);
  }
  if (Explaining() && !ContainsText(target, L"Page") && !ContainsText(target, L"Left") &&
      !ContainsText(target, L"Right")) {
    ExplainLine(L"goto: the target \"%ls\" holds none of \"Page\", \"Left\", \"Right\": no page keys", target);
  }

  InvalidateRect(window, nullptr, TRUE);
  return true;
}
