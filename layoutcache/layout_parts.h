// The parts of a layout that the hotspot cache is built from, and the names
// the home screen gives them. One place for the cache builder and for the
// authoring tools that check a layout, so both always look for the same
// elements in the same way.
//
//   root
//     TitaniumListView ID="HomeNav" (failing that BronzeListView: no titanium)
//       Layer ID="Focus" Height="<plugin height>"
//     Layer ID="<panel>Expanded"
//       Layer ID="Page"
//         Image ID=".." Left=".." Top=".." Width=".." Height=".."   (the hotspots)
//
// Every search takes the first direct child whose tag and ID equal the names
// exactly, letter case significant.
#ifndef ORVA_LAYOUTCACHE_LAYOUT_PARTS_H
#define ORVA_LAYOUTCACHE_LAYOUT_PARTS_H

#include "layoutcache/xml_document.h"

namespace layout_names {
inline constexpr wchar_t kTitaniumListView[] = L"TitaniumListView";
inline constexpr wchar_t kBronzeListView[] = L"BronzeListView";
inline constexpr wchar_t kListViewId[] = L"HomeNav";
inline constexpr wchar_t kLayer[] = L"Layer";
inline constexpr wchar_t kFocusLayerId[] = L"Focus";
inline constexpr wchar_t kPageLayerId[] = L"Page";
inline constexpr wchar_t kHotspot[] = L"Image";
inline constexpr wchar_t kId[] = L"ID";
inline constexpr wchar_t kPluginHeight[] = L"Height";
// The hotspot's numbers, in the order they are read and written to the cache.
inline constexpr const wchar_t* kHotspotNumbers[] = {L"Left", L"Top", L"Width", L"Height"};
}  // namespace layout_names

struct LayoutParts {
  XmlCursor listView;  // no element: the layout gives no cache at all
  bool titanium = true;  // the list view is a TitaniumListView
  XmlCursor focusLayer;
  XmlCursor expandedLayer;
  XmlCursor pageLayer;  // no element: the cache gets no hotspots
};

// Finds the parts; the later ones are searched only under the earlier.
LayoutParts FindLayoutParts(const XmlDocument& document, const wchar_t* expandedLayerId);

// A hotspot is a direct child of the page layer tagged exactly "Image".
bool IsHotspotElement(const XmlCursor& child);

#endif
