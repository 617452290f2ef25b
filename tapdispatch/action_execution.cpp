#include "tapdispatch/action_execution.h"

#include "homescreen/page_switching.h"
#include "platform/common/explanation.h"
#include "platform/common/wide_text.h"
#include "tapdispatch/context_adapters.h"
#include "tapdispatch/invocation_context.h"
#include "tapdispatch/launch_text.h"
#include "tapdispatch/tap_resolution.h"

#include <cwchar>

namespace {

// "#GOTO [target [panel]]": the first word is passed over; the target
// defaults to this tap's page and the target panel to this tap's panel.
void RunPageSwitch(HWND stylusWindow, const wchar_t* hotspotId, const RECT& feedbackRect,
                   const wchar_t* actionText) {
  CopyText(gContext.switchCurrentPanel, kTextCapacity, gContext.panelName);
  CopyText(gContext.switchCurrentPage, kTextCapacity, gContext.pageName);
  ReadGotoWords(actionText, gContext.pageName, gContext.panelName, gContext.switchTarget,
                gContext.switchTargetPanel, kTextCapacity);
  EXPLAIN(L"goto: action \"%ls\": target \"%ls\", target panel \"%ls\" (an absent word gives this tap's page and "
          L"panel), from panel \"%ls\", page \"%ls\"",
          actionText, gContext.switchTarget, gContext.switchTargetPanel, gContext.switchCurrentPanel,
          gContext.switchCurrentPage);

  RECT rect = feedbackRect;
  ShowPressFeedback(stylusWindow, &rect, hotspotId, true);
  SwitchPanelPage(stylusWindow, gContext.switchCurrentPanel, gContext.switchCurrentPage,
                  gContext.switchTargetPanel, gContext.switchTarget);
  ShowPressFeedback(stylusWindow, nullptr, nullptr, false);
}

// How SplitLaunchText cut the text, for the explanation.
const wchar_t* SplitWords(const wchar_t* text) {
  if (ContainsText(text, L"|")) return L"split at \"|\"";
  if (ContainsText(text, L";")) return L"split at \";\" (no \"|\")";
  return L"no \"|\" or \";\", the whole text is the file";
}

void RunLaunch(HWND stylusWindow, const wchar_t* hotspotId, const RECT& feedbackRect,
               const wchar_t* actionText) {
  // Split at once: the result buffer holds only the last expansion.
  wchar_t target[kTextCapacity];
  wchar_t parameters[kTextCapacity];
  const wchar_t* expanded = ExpandPathMacros(actionText);
  EXPLAIN(L"launch: action \"%ls\" expands to \"%ls\"", actionText, expanded);
  SplitLaunchText(expanded, target, parameters, kTextCapacity);
  if (target[0] == 0) {
    EXPLAIN(L"launch: the launch target is empty: nothing is launched");
    return;
  }
  EXPLAIN(L"launch: %ls: file \"%ls\", parameters \"%ls\"", SplitWords(expanded), target, parameters);

  const bool hitHotspot = hotspotId != nullptr && wcscmp(hotspotId, kNoHotspotId) != 0;
  if (hitHotspot && !IsRectEmpty(&feedbackRect)) {
    RECT rect = feedbackRect;
    ShowPressFeedback(stylusWindow, &rect, nullptr, true);
  } else {
    EXPLAIN(L"launch: no feedback before the launch: %ls", hitHotspot ? L"the feedback rectangle is empty" : L"no hotspot");
  }

  HCURSOR previousCursor = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
  SHELLEXECUTEINFO request = {};
  request.cbSize = sizeof(SHELLEXECUTEINFO);
  request.fMask = 0;
  request.lpVerb = L"open";
  request.lpFile = target;
  request.lpParameters = parameters;
  request.nShow = 0;
  ShellExecuteEx(&request);  // the shell reports its own failures, if any
  SetCursor(previousCursor);

  ShowPressFeedback(stylusWindow, nullptr, nullptr, false);
}

}  // namespace

void ExecuteAction(HWND stylusWindow, const wchar_t* hotspotId, const RECT& feedbackRect,
                   const wchar_t* actionText) {
  if (actionText == nullptr) return;
  if (ContainsText(actionText, L"#GOTO")) {
    RunPageSwitch(stylusWindow, hotspotId, feedbackRect, actionText);
  } else {
    RunLaunch(stylusWindow, hotspotId, feedbackRect, actionText);
  }
}
