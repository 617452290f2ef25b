// The explanation lines of a cache build: the freshness check, the layout's
// parts, what was written.
#include "layoutcache/hotspot_cache_builder_explain.h"

#include "platform/common/explanation.h"
#include "platform/common/explanation_text.h"
#include "platform/common/wide_text.h"

#include <string>

namespace {

// What stays when a rebuild writes nothing.
void ExplainNothingWritten(const CacheAge& cache, const wchar_t* why) {
  // known has to describe the cache at this moment: after the builder removes a cache whose layout
  // changed, it clears the flag, and a failed second attempt then rightly says there is no cache
  // to read.
  if (cache.known) {
    ExplainLine(L"cache: %ls: nothing written, the old cache (%ls) stays and is read", why,
                FileTimeText(cache.time).c_str());
  } else {
    ExplainLine(L"cache: %ls: nothing written, and there is no cache to read", why);
  }
}

}  // namespace

// The order of the tests matters. The builder passes layoutKnown as true only when both times are
// known, so a missing cache arrives with it false too; testing the cache first keeps the layout
// from being blamed.
void ExplainFreshness(const HotspotCacheRequest& request, const CacheAge& cache, bool layoutKnown,
                      const FILETIME& layoutTime, LONG order, bool forPanel) {
  if (!Explaining()) return;
  if (!cache.known) {
    ExplainLine(L"cache: \"%ls\" is missing or unreadable: rebuilding it from the layout \"%ls\"",
                request.cachePath, request.layoutPath);
  } else if (!layoutKnown) {
    ExplainLine(L"cache: the time of the layout \"%ls\" cannot be read (missing or unreadable): rebuilding",
                request.layoutPath);
  } else if (order > 0 && !forPanel) {
    ExplainLine(L"cache: \"%ls\" is newer than the layout \"%ls\" but was written for another letter case of the "
                L"panel name \"%ls\": rebuilding",
                request.cachePath, request.layoutPath, request.panelName);
  } else {
    // With the panel mismatch handled above, a positive order here means the cache is kept. Equal
    // times read "as old as" and lead to a rebuild, like an older cache.
    const wchar_t* relation = order > 0 ? L"newer than" : order == 0 ? L"as old as" : L"older than";
    ExplainLine(L"cache: \"%ls\" (%ls) is %ls the layout \"%ls\" (%ls): %ls", request.cachePath,
                FileTimeText(cache.time).c_str(), relation, request.layoutPath,
                FileTimeText(layoutTime).c_str(), order > 0 ? L"kept as it is" : L"rebuilding");
  }
}

void ExplainRefusal(const HotspotCacheRequest& request, const XmlRefusal& refusal, const CacheAge& cache) {
  if (!Explaining()) return;
  std::wstring why = L"the layout \"" + std::wstring(request.layoutPath) + L"\" is refused: " +
                     XmlRefusalKindText(refusal.kind);
  if (refusal.line > 0) why += L" at line " + DecimalText(refusal.line);
  if (refusal.line > 0 && refusal.column > 0) why += L", column " + DecimalText(refusal.column);
  if (!refusal.message.empty()) why += L" (" + refusal.message + L")";
  ExplainNothingWritten(cache, why.c_str());
}

void ExplainNoListView(const XmlDocument& document, const CacheAge& cache) {
  // A document without a root element was already told as a refusal, and the builder still comes
  // through here after one; staying silent avoids a second line for the same cause.
  if (!Explaining() || !document.RootCursor().HasElement()) return;
  ExplainNothingWritten(cache, L"the layout has no TitaniumListView or BronzeListView with ID \"HomeNav\"");
}

// Called only once a list view has been found, so titanium being false means the Bronze one was
// taken.
void ExplainLayoutParts(const HotspotCacheRequest& request, const LayoutParts& parts, int32_t pluginHeight) {
  if (!Explaining()) return;
  ExplainLine(L"layout: %ls with ID \"HomeNav\" found%ls: titanium=%d",
              parts.titanium ? layout_names::kTitaniumListView : layout_names::kBronzeListView,
              parts.titanium ? L"" : L" (no TitaniumListView with that ID)", parts.titanium ? 1 : 0);
  if (parts.focusLayer.HasElement()) {
    // The attribute's text stands beside the number read from it, so a height that did not read as
    // expected can be seen.
    ExplainLine(L"layout: Layer \"Focus\" Height \"%ls\" read as plugin height %d",
                parts.focusLayer.Attribute(L"Height").c_str(), static_cast<int>(pluginHeight));
  } else {
    ExplainLine(L"layout: the list view has no Layer with ID \"Focus\": plugin height 0");
  }
  // Only the outermost missing layer is told, as the page layer is looked for inside the expanded
  // one. Neither case stops the build: the cache is still written, with its plugin height and no
  // hotspots.
  if (!parts.expandedLayer.HasElement()) {
    ExplainLine(L"layout: no Layer with ID \"%ls\" under the root (letter case counts): the cache gets no hotspots",
                request.expandedLayerId);
  } else if (!parts.pageLayer.HasElement()) {
    ExplainLine(L"layout: Layer \"%ls\" has no Layer with ID \"Page\": the cache gets no hotspots",
                request.expandedLayerId);
  }
}

// The count is of the hotspots collected for writing, so it is given even when the write failed.
void ExplainCacheWritten(const HotspotCacheRequest& request, bool written, size_t hotspotCount) {
  EXPLAIN(L"cache: %ls \"%ls\" with %d hotspots in [%ls]", written ? L"wrote" : L"could not write",
          request.cachePath, static_cast<int>(hotspotCount), request.panelName);
}

void ExplainLayoutChanged(const HotspotCacheRequest& request, int attempt) {
  // attempt is 0 or 1. After 0 the builder goes round once more; after 1 its loop ends with no
  // cache left. The line is written just before the cache is removed.
  EXPLAIN(L"cache: the layout \"%ls\" changed while it was read: the cache is removed%ls", request.layoutPath,
          attempt == 0 ? L" and built once more" : L"; the next tap builds it");
}
