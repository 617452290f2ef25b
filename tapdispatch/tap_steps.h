// The steps of a tap that read the device for a panel, over gContext: the
// tap takes them (tap_resolution.cpp), and so do the authoring tools that
// show an author what a tap would do, so a change of either step changes
// both.
#ifndef ORVA_TAPDISPATCH_TAP_STEPS_H
#define ORVA_TAPDISPATCH_TAP_STEPS_H

#include "layoutcache/hotspot_cache_builder.h"
#include "tapdispatch/invocation_context.h"
#include "tapdispatch/tap_rules.h"

// The files of a tap on the panel: "CPRFile" under the home key (into
// layoutBase), the layout and hotspot cache paths and the panel's expanded
// layer ID (each kTextCapacity characters).
void ComposeTapFiles(const wchar_t* panelName, wchar_t (&layoutBase)[kLayoutBaseCapacity], wchar_t* layoutPath,
                     wchar_t* cachePath, wchar_t* expandedLayerId);

// Brings the cache up to date from the layout, then loads it into cache
// (LoadTapStore). Whether the cache file was read.
bool LoadCurrentHotspotCache(const HotspotCacheRequest& request, IniFile& cache);

// The definition files tried for a hotspot of the panel, from "Path" and
// "Skin" under its key (panelKey, below HKEY_LOCAL_MACHINE).
void FindDefinitionFiles(const wchar_t* panelName, const wchar_t* panelKey, DefinitionFiles* files);

#endif
