/*
 * Finds the elements the hotspot cache is built from by walking down from the root.
 */
#include "layoutcache/layout_parts.h"

using namespace layout_names;

LayoutParts FindLayoutParts(const XmlDocument& document, const wchar_t* expandedLayerId) {
  LayoutParts parts;
  const XmlCursor root = document.RootCursor();
  parts.listView = document.FindChild(root, kTitaniumListView, kId, kListViewId);
  if (!parts.listView.HasElement()) {
    // Cleared even if the fallback finds nothing, so titanium means something only once listView
    // has an element.
    parts.listView = document.FindChild(root, kBronzeListView, kId, kListViewId);
    parts.titanium = false;
  }
  // The layers are left unsearched here, even if the layout has them.
  if (!parts.listView.HasElement()) return parts;
  parts.focusLayer = document.FindChild(parts.listView, kLayer, kId, kFocusLayerId);
  parts.expandedLayer = document.FindChild(root, kLayer, kId, expandedLayerId);
  parts.pageLayer = document.FindChild(parts.expandedLayer, kLayer, kId, kPageLayerId);
  return parts;
}

bool IsHotspotElement(const XmlCursor& child) { return child.HasTag(kHotspot); }
