/*
 * Carries out a tap's action text, either as a page switch or as a launch through the shell. The
 * switch passes its words through the shared gContext, where the explanation also reads them,
 * while the launch works on local buffers. Both paths end by calling ShowPressFeedback with false.
 */
#include "tapdispatch/action_execution.h"

#include "homescreen/page_switching.h"
#include "platform/common/wide_text.h"
#include "tapdispatch/action_execution_explain.h"
#include "tapdispatch/context_adapters.h"
#include "tapdispatch/invocation_context.h"
#include "tapdispatch/launch_text.h"
#include "tapdispatch/tap_resolution.h"

#include <cwchar>

namespace {

// "#GOTO [target [panel]]": the first word is passed over; the target
// defaults to this tap's page and the target panel to this tap's panel.
void RunGotoAction(HWND stylusWindow, const wchar_t* hotspotId, const RECT& feedbackRect,
                   const wchar_t* actionText) {
  CopyText(gContext.switchCurrentPanel, kTextCapacity, gContext.panelName);
  CopyText(gContext.switchCurrentPage, kTextCapacity, gContext.pageName);
  ReadGotoWords(actionText, gContext.pageName, gContext.panelName, gContext.switchTarget,
                gContext.switchTargetPanel, kTextCapacity);
  // Must follow ReadGotoWords: the explanation takes the target and panel from gContext, not from
  // arguments.
  ExplainGotoAction(actionText);

  RECT rect = feedbackRect;
  ShowPressFeedback(stylusWindow, &rect, hotspotId, true);
  SwitchPanelPage(stylusWindow, gContext.switchCurrentPanel, gContext.switchCurrentPage,
                  gContext.switchTargetPanel, gContext.switchTarget);
  ShowPressFeedback(stylusWindow, nullptr, nullptr, false);
}

void RunLaunchAction(HWND stylusWindow, const wchar_t* hotspotId, const RECT& feedbackRect,
               const wchar_t* actionText) {
  // Split at once: the result buffer holds only the last expansion.
  wchar_t target[kTextCapacity];
  wchar_t parameters[kTextCapacity];
  const wchar_t* expanded = ExpandPathMacros(actionText);
  ExplainLaunchExpansion(actionText, expanded);
  SplitLaunchText(expanded, target, parameters, kTextCapacity);
  // Leaving here comes before any feedback or cursor change, so there is nothing to undo.
  if (target[0] == 0) {
    ExplainEmptyLaunchTarget();
    return;
  }
  ExplainLaunchSplit(expanded, target, parameters);

  // A null id and kNoHotspotId both mean that no hotspot was hit.
  const bool hitHotspot = hotspotId != nullptr && wcscmp(hotspotId, kNoHotspotId) != 0;
  if (hitHotspot && !IsRectEmpty(&feedbackRect)) {
    RECT rect = feedbackRect;
    ShowPressFeedback(stylusWindow, &rect, nullptr, true);
  } else {
    ExplainNoLaunchFeedback(hitHotspot);
  }

  // SetCursor returns the cursor it replaces, which is put back once the shell call returns.
  HCURSOR previousCursor = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
  SHELLEXECUTEINFO request = {};
  request.cbSize = sizeof(SHELLEXECUTEINFO);
  // With no mask flags the shell hands back no process handle, so none has to be closed.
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
  // The marker counts anywhere in the text, not just at its start, so a launch text that contains
  // it is run as a page switch.
  if (ContainsText(actionText, L"#GOTO")) {
    RunGotoAction(stylusWindow, hotspotId, feedbackRect, actionText);
  } else {
    RunLaunchAction(stylusWindow, hotspotId, feedbackRect, actionText);
  }
}
