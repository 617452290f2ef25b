// The explanation lines of Orvalink's start and of how it reads its command
// line.
#include "tapdispatch/orvalink_main_explain.h"

#include "homescreen/page_switching.h"
#include "platform/common/explanation.h"
#include "tapdispatch/invocation_context.h"

#include <cwchar>

// Reports what the main routine has already read or chosen; nothing here returns a value or steers
// the run. ExplainStartUp comes first, once the screen and the stylus are in gContext, and then
// the line of the branch taken: empty, #GOTO or tap. It tests Explaining() itself, because it has
// to fetch the folders before it can format them.
void ExplainStartUp(bool settingsRead, HWND stylusWindow) {
  if (!Explaining()) return;
  FetchSpecialFolders();  // fetched when first needed; the line names them
  const InvocationContext& c = gContext;
  ExplainLine(L"start: program folder \"%ls\", main settings \"%ls\" %ls", c.programFolder, c.mainSettingsPath,
              settingsRead ? L"read" : L"missing or unreadable: every lookup in it gives its default");
  ExplainLine(L"start: special folders: Program Files \"%ls\", Windows \"%ls\", My Music \"%ls\", My Video \"%ls\", "
              L"My Pictures \"%ls\"",
              c.programFilesFolder, c.windowsFolder, c.myMusicFolder, c.myVideoFolder, c.myPicturesFolder);
  // POINT holds LONG values, so they are cast to int to match %d in a variable argument list.
  ExplainLine(L"start: screen %dx%d, resolution tag \"%ls\", stylus at %d,%d over %ls", c.screenWidth, c.screenHeight,
              c.resolutionTag, static_cast<int>(c.stylus.x), static_cast<int>(c.stylus.y),
              stylusWindow != nullptr ? L"a window" : L"no window");
}

void ExplainEmptyCommandLine(const wchar_t* message) {
  EXPLAIN(L"start: the command line is empty: \"%ls\"", message);
}

void ExplainGotoMissingArguments(const wchar_t* message) {
  EXPLAIN(L"start: a #GOTO command line needs a target and a target panel: \"%ls\"", message);
}

// Runs after the four switch texts are in gContext and before SwitchPanelPage. Where the page came
// from is not passed in but inferred: TakeLastReportedPage stores kNoCurrentPage when the registry
// value is empty.
void ExplainGotoCommandLine(bool hasCurrentPanel) {
  const InvocationContext& c = gContext;
  EXPLAIN(L"start: #GOTO command line: target \"%ls\", target panel \"%ls\", current panel \"%ls\" (%ls), "
          L"current page \"%ls\" (%ls)",
          c.switchTarget, c.switchTargetPanel, c.switchCurrentPanel,
          hasCurrentPanel ? L"argument 4" : L"argument 3, as argument 4 is absent or empty", c.switchCurrentPage,
          wcscmp(c.switchCurrentPage, kNoCurrentPage) == 0 ? L"the panel has no \"OrvalinkPage\""
                                                           : L"its \"OrvalinkPage\", the page it last reported");
}

// The panel is passed in because gContext.panelName is not filled until the page argument is known
// to be present.
void ExplainTapMissingPage(const wchar_t* panel, const wchar_t* message) {
  EXPLAIN(L"start: a tap needs a panel and a page, the command line has only the panel \"%ls\": \"%ls\"", panel,
          message);
}

void ExplainTapCommandLine() {
  EXPLAIN(L"start: tap on panel \"%ls\", page \"%ls\"", gContext.panelName, gContext.pageName);
}
