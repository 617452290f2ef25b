// Tap resolution: which target of the tapped panel is under the stylus, the
// rectangle to highlight, and the action text to carry out.
#ifndef ORVA_TAPDISPATCH_TAP_RESOLUTION_H
#define ORVA_TAPDISPATCH_TAP_RESOLUTION_H

#include "tapdispatch/invocation_context.h"

// The hotspot id of a tap that hit no hotspot.
constexpr wchar_t kNoHotspotId[] = L"default";
// The key of a page's section in the definition file that holds its default
// action.
constexpr wchar_t kPageDefaultKey[] = L"default";

struct TapResult {
  wchar_t hotspotId[kTextCapacity];   // kNoHotspotId when no hotspot was hit
  RECT hotspotRect;                   // cache coordinates
  RECT feedbackRect;                  // screen coordinates; all zero when none
  wchar_t actionText[kTextCapacity];
};

// Works on gContext (panel name, page name, paths, stylus, stores). Returns
// false when there is nothing to do (no action text).
bool ResolveTap(TapResult& result);

#endif
