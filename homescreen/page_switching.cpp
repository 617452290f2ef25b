// Page switching: the panel order and page lists read from the registry give
// the number of arrow keys sent to the panel host window. What each step saw
// and chose is told by page_switching_explain.cpp.
#include "homescreen/page_switching.h"

#include "homescreen/home_keys.h"
#include "homescreen/home_windows.h"
#include "homescreen/page_lists.h"
#include "homescreen/page_switching_explain.h"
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

// Moves the panel focus from currentPanel to targetPanel along the panel
// order list. False when the list or one of the names is missing. The
// markup and the list are read whole: real home-screen markup is long.
bool MovePanelFocus(HWND window, const wchar_t* currentPanel, const wchar_t* targetPanel,
                    RegistryHelper& registry) {
  const wchar_t* markup = registry.ReadLongString(HKEY_LOCAL_MACHINE, kHomeKey, L"ExtensibilityXML");
  std::vector<wchar_t> order(kLongRegistryResult);
  if (!CutPanelOrderList(markup, order.data(), order.size())) {
    ExplainNoPanelOrderList();
    return false;
  }
  int steps = 0;
  if (!ListDistance(order.data(), currentPanel, targetPanel, &steps)) {
    ExplainPanelNotInOrder(order.data(), currentPanel, targetPanel);
    return false;
  }
  ExplainPanelSteps(order.data(), currentPanel, targetPanel, steps);
  SendPanelSteps(window, steps);
  return true;
}

void MovePageFocus(HWND window, const wchar_t* pages, const wchar_t* currentPage,
                   const wchar_t* target) {
  int steps = 0;
  // A current page that is not in the list gives no start: no keys.
  if (!ListDistance(pages, currentPage, target, &steps)) {
    ExplainCurrentPageNotInPages(currentPage, pages);
    return;
  }
  ExplainPageSteps(pages, currentPage, target, steps);
  if (steps != 0) SendPageSteps(window, steps);
}

}  // namespace

bool SwitchPanelPage(HWND window, const wchar_t* currentPanel, wchar_t* currentPage,
                     const wchar_t* targetPanel, const wchar_t* target) {
  if (window == nullptr) {
    window = FindPanelHostWindow();
    ExplainPanelHostWindow(window);
  }
  if (window == nullptr) return false;

  RegistryHelper registry;
  if (wcscmp(currentPanel, targetPanel) != 0) {
    // A panel that has just received the focus shows its first page.
    CopyText(currentPage, kTextCapacity, L"Page1");
    ExplainAnotherPanel();
    if (!MovePanelFocus(window, currentPanel, targetPanel, registry)) return false;
  }

  const std::wstring pages =
      registry.ReadLongString(HKEY_LOCAL_MACHINE, PanelKeyPath(targetPanel).text, L"Pages");

  if (ContainsText(target, L"Page")) {
    if (!ContainsText(pages.c_str(), target)) {
      ExplainTargetPageNotInPages(target, targetPanel, pages.c_str());
      InvalidateRect(window, nullptr, TRUE);
      return false;
    }
    MovePageFocus(window, pages.c_str(), currentPage, target);
  }
  if (ContainsText(target, L"Left")) {
    const int steps = ClampSteps(-static_cast<long long>(StepCount(target, 4)));
    ExplainSideSteps(target, L"Left", steps);
    SendPageSteps(window, steps);
  }
  if (ContainsText(target, L"Right")) {
    const int steps = ClampSteps(StepCount(target, 5));
    ExplainSideSteps(target, L"Right", steps);
    SendPageSteps(window, steps);
  }
  ExplainWhenNoPageWord(target);

  InvalidateRect(window, nullptr, TRUE);
  return true;
}
