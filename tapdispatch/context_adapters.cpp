/*
 * Fills the parameters of lower-level calls from gContext. Nothing is kept between calls, so each
 * one works with the context's values of that moment.
 */
#include "tapdispatch/context_adapters.h"

#include "tapdispatch/invocation_context.h"

PathMacroFolders ContextMacroFolders() {
  // FetchSpecialFolders goes along uncalled: the folders may still hold single spaces here, and
  // the fetch can wait until one is needed.
  return PathMacroFolders{gContext.programFilesFolder, gContext.windowsFolder, gContext.myMusicFolder,
                          gContext.myVideoFolder, gContext.myPicturesFolder, FetchSpecialFolders};
}

const wchar_t* ExpandPathMacros(const wchar_t* text) {
  return ExpandPathMacros(ContextMacroFolders(), text, gContext.macroResult, kFolderCapacity);
}

HotspotCacheRequest ContextCacheRequest() {
  return HotspotCacheRequest{gContext.layoutPath, gContext.hotspotCachePath, gContext.panelName,
                             gContext.expandedLayerId};
}

void ShowPressFeedback(HWND window, RECT* rect, const wchar_t* text, bool show) {
  const PressFeedbackInputs inputs{gContext.mainSettingsPath, gContext.panelName, gContext.pageName,
                                   &gContext.registry, ContextMacroFolders()};
  // Passing inputs selects the five-parameter overload.
  ShowPressFeedback(inputs, window, rect, text, show);
}
