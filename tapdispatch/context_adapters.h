// The operations of the lower subsystems as tap dispatch calls them: each
// takes its inputs from the invocation context and hands them down.
#ifndef ORVA_TAPDISPATCH_CONTEXT_ADAPTERS_H
#define ORVA_TAPDISPATCH_CONTEXT_ADAPTERS_H

#include "homescreen/press_feedback.h"
#include "layoutcache/hotspot_cache_builder.h"
#include "platform/platform.h"
#include "settings/path_macros.h"

// The context's special folders, for the path macros.
PathMacroFolders ContextMacroFolders();

// Expands the macros of text into gContext.macroResult and returns it
// (cut to its capacity); each call overwrites the buffer.
const wchar_t* ExpandPathMacros(const wchar_t* text);

// What a cache build of the context works from: gContext's layout path,
// cache path, panel name and expanded-layer ID.
HotspotCacheRequest ContextCacheRequest();

// Press feedback with the main settings path, panel and page names, registry
// helper and special folders of the context.
void ShowPressFeedback(HWND window, RECT* rect, const wchar_t* text, bool show);

#endif
