// The main routine of Orvalink: start-up, argument checks and dispatch.
#include "tapdispatch/orvalink_main.h"

#include "homescreen/home_keys.h"
#include "homescreen/page_switching.h"
#include "platform/common/explanation_file.h"
#include "platform/common/wide_text.h"
#include "tapdispatch/action_execution.h"
#include "tapdispatch/context_adapters.h"
#include "tapdispatch/invocation_context.h"
#include "tapdispatch/orvalink_main_explain.h"
#include "tapdispatch/tap_resolution.h"
#include "tapdispatch/tap_store_loading.h"

namespace {

constexpr wchar_t kMissingParameters[] = L"Missing parameters !";

bool IsPresent(int argumentCount, wchar_t** arguments, int index) {
  return index < argumentCount && arguments[index] != nullptr;
}

// [Debug] Explain of the main settings names the file that receives the
// run's explanation lines (path macros expanded); without it there is none.
void ExplainToSettingsFile() {
  const wchar_t* path = gContext.mainSettings.GetString(L"Debug", L"Explain", L"");
  if (path[0] != L'\0') ExplainToFile(ExpandPathMacros(path));
}

// The stylus, the vendor value, the main settings, the screen and the stylus
// window: taken on every run before the arguments are looked at. Returns the
// stylus window. The stylus comes first: nothing before it depends on it, it
// is then nearest the tap, and a desktop's display driver answers it from its
// own copy before the process has spoken to the display server (under Wine,
// a later read waits for that server: several milliseconds of a tap).
HWND StartUp(int argumentCount, wchar_t** arguments) {
  POINT stylus = {0, 0};
  GetCursorPos(&stylus);
  InitInvocationContext(L"Orvalink", argumentCount, arguments);
  gContext.registry.WriteDword(HKEY_CURRENT_USER, L"Software\\Qor", L"Orvalink", 230);
  const bool settingsRead = LoadTapStore(gContext.mainSettings, gContext.mainSettingsPath);
  ExplainToSettingsFile();

  TakeScreenSize();

  gContext.stylus = stylus;
  const HWND stylusWindow = WindowFromPoint(stylus);
  ExplainStartUp(settingsRead, stylusWindow);
  return stylusWindow;
}

// The command line names no current page. Every tap writes its page as
// "OrvalinkPage" under the panel's key, so that is the page the panel last
// reported; without one the page is "None", which no page list holds, and a
// page move then sends no keys.
void TakeLastReportedPage(const wchar_t* panel, wchar_t* page) {
  const wchar_t* last =
      gContext.registry.ReadString(HKEY_LOCAL_MACHINE, PanelKeyPath(panel).text, L"OrvalinkPage");
  CopyText(page, kTextCapacity, last[0] != L'\0' ? last : kNoCurrentPage);
}

// "#GOTO target targetPanel [currentPanel]": no tap, no feedback.
void RunGotoCommandLine(int argumentCount, wchar_t** arguments) {
  if (!IsPresent(argumentCount, arguments, 2) || !IsPresent(argumentCount, arguments, 3)) {
    ExplainGotoMissingArguments(kMissingParameters);
    MessageBoxW(nullptr, kMissingParameters, L"#GOTO Error", MB_OK);
    return;
  }
  CopyText(gContext.switchTarget, kTextCapacity, arguments[2]);
  CopyText(gContext.switchTargetPanel, kTextCapacity, arguments[3]);
  const bool hasCurrentPanel = IsPresent(argumentCount, arguments, 4) && arguments[4][0] != L'\0';
  CopyText(gContext.switchCurrentPanel, kTextCapacity,
           hasCurrentPanel ? arguments[4] : arguments[3]);
  TakeLastReportedPage(gContext.switchCurrentPanel, gContext.switchCurrentPage);
  ExplainGotoCommandLine(hasCurrentPanel);
  SwitchPanelPage(nullptr, gContext.switchCurrentPanel, gContext.switchCurrentPage,
                  gContext.switchTargetPanel, gContext.switchTarget);
}

// "panel page ...": resolve the tap and carry out its action.
void RunTapCommandLine(int argumentCount, wchar_t** arguments, HWND stylusWindow) {
  if (!IsPresent(argumentCount, arguments, 2)) {
    ExplainTapMissingPage(arguments[1], kMissingParameters);
    MessageBoxW(nullptr, kMissingParameters, L"Orvalink Error", MB_OK);
    return;
  }
  CopyText(gContext.panelName, kTextCapacity, arguments[1]);
  CopyText(gContext.pageName, kTextCapacity, arguments[2]);
  ExplainTapCommandLine();
  TapResult result = {};
  if (ResolveTap(result)) {
    ExecuteAction(stylusWindow, result.hotspotId, result.feedbackRect, result.actionText);
  }
}

}  // namespace

int OrvalinkMain(int argumentCount, wchar_t** arguments) {
  const HWND stylusWindow = StartUp(argumentCount, arguments);
  if (!IsPresent(argumentCount, arguments, 1)) {
    ExplainEmptyCommandLine(kMissingParameters);
    MessageBoxW(nullptr, kMissingParameters, L"Orvalink Error", MB_OK);
  } else if (ContainsText(arguments[1], L"#GOTO")) {
    RunGotoCommandLine(argumentCount, arguments);
  } else {
    RunTapCommandLine(argumentCount, arguments, stylusWindow);
  }
  StopExplainingToFile();  // closes the explanation file, if [Debug] named one
  return 0;
}
