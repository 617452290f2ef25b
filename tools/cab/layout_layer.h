// The panel's layer of a layout, cut out of the layout's text as written
// (comments, attributes and spacing kept), and the other panels' layers
// beside it: a package carries the whole layout only when the layout holds
// no other panel's layer, and otherwise the layer alone, to be merged into
// the skin's layout. The layout has been checked by the system's XML reader
// before (lint); this only finds where the direct children of the root lie.
#ifndef ORVA_TOOLS_CAB_LAYOUT_LAYER_H
#define ORVA_TOOLS_CAB_LAYOUT_LAYER_H

#include <string>
#include <vector>

struct LayoutLayers {
  std::wstring layer;                   // the element's text, from "<" to its end
  std::vector<std::wstring> otherPanels;  // IDs of the root's other "...Expanded" layers
};

// False when the layout has no direct child Layer with that ID.
bool FindLayoutLayer(const std::wstring& layout, const std::wstring& layerId, LayoutLayers* layers);

#endif
