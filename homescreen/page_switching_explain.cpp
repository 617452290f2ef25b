// The explanation lines of a page switch: the window, the panel order, the
// page keys.
#include "homescreen/page_switching_explain.h"

#include "homescreen/home_keys.h"
#include "homescreen/home_windows.h"
#include "platform/common/explanation.h"
#include "platform/common/wide_text.h"

#include <cwchar>
#include <string>

namespace {

// A run of steps in words: "2 steps down (VK_DOWN)", "0 steps", with the cut
// of a run longer than kMaxStepRun.
std::wstring StepWords(int steps, const wchar_t* forward, const wchar_t* back) {
  // Widened before the sign is turned, because the lowest int has no positive counterpart in int
  // and negating it there would overflow.
  const long long count = steps < 0 ? -static_cast<long long>(steps) : steps;
  // Only a count of exactly 1 takes the singular, so 0 reads "0 steps".
  std::wstring words = DecimalText(count) + (count == 1 ? L" step" : L" steps");
  // The sign alone picks the direction word, and a run of zero gets none, as it has no direction.
  if (count != 0) words += std::wstring(L" ") + (steps > 0 ? forward : back);
  // The full count stays in the words and the cut is added after it, so the line shows both the
  // distance worked out and the limit. A run of exactly kMaxStepRun is not cut.
  if (count > kMaxStepRun) words += L", cut to " + DecimalText(kMaxStepRun);
  return words;
}

// Positive steps go right and negative ones left: -1 gives "1 step left (VK_LEFT)".
std::wstring PageStepWords(int steps) { return StepWords(steps, L"right (VK_RIGHT)", L"left (VK_LEFT)"); }

}  // namespace

void ExplainPanelHostWindow(HWND window) {
  EXPLAIN(L"goto: %ls", window != nullptr ? L"the panel host window (DesktopExplorerWindow > CHSPlugin > Confetti) found"
                                          : L"no panel host window (DesktopExplorerWindow > CHSPlugin > Confetti): stopped");
}

void ExplainAnotherPanel() { EXPLAIN(L"goto: another panel: the current page counts as \"Page1\""); }

void ExplainNoPanelOrderList() {
  EXPLAIN(L"goto: \"ExtensibilityXML\" under HKLM\\%ls holds no panel order list (missing, empty or without a "
          L"double-quoted part): stopped",
          kHomeKey);
}

// Names one panel only. The current panel is looked for first, so it is the one named when both
// are absent; when it is found, the target is named without a test of its own. The call therefore
// belongs only where at least one of the two is absent. The search is for a substring, so a name
// inside a longer one counts as present.
void ExplainPanelNotInOrder(const wchar_t* order, const wchar_t* currentPanel, const wchar_t* targetPanel) {
  EXPLAIN(L"goto: panel \"%ls\" is not in the panel order list \"%ls\" (letter case counts): stopped",
          wcsstr(order, currentPanel) == nullptr ? currentPanel : targetPanel, order);
}

// Positive steps mean down the list and negative ones up: -2 gives "2 steps up (VK_UP)".
void ExplainPanelSteps(const wchar_t* order, const wchar_t* currentPanel, const wchar_t* targetPanel, int steps) {
  EXPLAIN(L"goto: panel order list \"%ls\": from \"%ls\" to \"%ls\" is %ls", order, currentPanel, targetPanel,
          StepWords(steps, L"down (VK_DOWN)", L"up (VK_UP)").c_str());
}

void ExplainTargetPageNotInPages(const wchar_t* target, const wchar_t* targetPanel, const wchar_t* pages) {
  EXPLAIN(L"goto: the target page \"%ls\" is not in \"Pages\" of HKLM\\%ls (\"%ls\"): stopped after a repaint", target,
          PanelKeyPath(targetPanel).text, pages);
}

void ExplainCurrentPageNotInPages(const wchar_t* currentPage, const wchar_t* pages) {
  EXPLAIN(L"goto: the current page \"%ls\" is not in the pages \"%ls\": no page keys", currentPage, pages);
}

void ExplainPageSteps(const wchar_t* pages, const wchar_t* currentPage, const wchar_t* target, int steps) {
  EXPLAIN(L"goto: pages \"%ls\": from \"%ls\" to \"%ls\" is %ls", pages, currentPage, target,
          PageStepWords(steps).c_str());
}

void ExplainSideSteps(const wchar_t* target, const wchar_t* word, int steps) {
  EXPLAIN(L"goto: \"%ls\" holds \"%ls\": %ls", target, word, PageStepWords(steps).c_str());
}

// Silent when the target holds one of the three words. Explaining() is asked first, so without a
// receiver none of the three searches is made.
void ExplainWhenNoPageWord(const wchar_t* target) {
  if (!Explaining() || ContainsText(target, L"Page") || ContainsText(target, L"Left") || ContainsText(target, L"Right")) {
    return;
  }
  ExplainLine(L"goto: the target \"%ls\" holds none of \"Page\", \"Left\", \"Right\": no page keys", target);
}
