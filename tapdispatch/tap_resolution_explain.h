// The explanation lines of a tap's resolution (tap_resolution.cpp), one
// function for each decision, in the order of the tap's steps. Each is given
// what its step decided and the values it decided on, and reads the rest from
// gContext as the step left it; with no receiver attached each returns at
// once.
#ifndef ORVA_TAPDISPATCH_TAP_RESOLUTION_EXPLAIN_H
#define ORVA_TAPDISPATCH_TAP_RESOLUTION_EXPLAIN_H

#include "platform/platform.h"
#include "settings/ini_store.h"
#include "tapdispatch/invocation_context.h"
#include "tapdispatch/tap_resolution.h"
#include "tapdispatch/tap_rules.h"

#include <cstdint>

// The page default as the action step read it: "ACTIONURLORV" under the page
// key, the page's "default" key of the loaded definition file (null: none)
// and the text the two give.
struct PageDefault {
  wchar_t registryValue[kTextCapacity];
  const IniEntry* entry;
  wchar_t text[kTextCapacity];
};

void ExplainUnusablePanelName();
// The layout and cache paths composed from "CPRFile" (layoutBase).
void ExplainTapFiles(const wchar_t* layoutBase);
void ExplainCacheRead(bool loaded);
// The stylus before the titanium shift and the geometry that moved it.
void ExplainStylus(const TapGeometry& geometry, LONG unadjustedY);

void ExplainNoCacheSection();
void ExplainCacheLine(const IniEntry& entry, int32_t verticalOffset, const RECT& rect, bool inside);
void ExplainImageValue(const wchar_t* pageKey, const wchar_t* hotspotId, const wchar_t* image, bool shows);
void ExplainDefinitionFiles(const wchar_t* panelKey, const DefinitionFiles& files);
// One definition file tried for the hotspot: loaded or not, and whether it
// has the hotspot (the panel definitions' cursor as HasEntry left it).
void ExplainDefinitionFile(const wchar_t* path, const wchar_t* hotspotId, bool loaded, bool has);
void ExplainNoHotspotTaken();

// Where the action comes from, before the grid is walked: the hotspot's own
// entry of the panel definitions (null when it has none).
void ExplainActionSource(const wchar_t* pageKey, const wchar_t* hotspotAction, const IniEntry* hotspotEntry,
                         const PageDefault& pageDefault);
void ExplainGridGaveNone(const wchar_t* pageKey, const PageDefault& pageDefault);
void ExplainTapResult(const TapResult& result);

#endif
