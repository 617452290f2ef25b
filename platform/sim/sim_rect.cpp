// Rectangles with Win32 semantics: right and bottom are exclusive, and a
// rectangle whose right <= left or bottom <= top is empty.
#include "platform/sim/sim_platform.h"

BOOL SetRect(LPRECT rect, int left, int top, int right, int bottom) {
  if (rect == nullptr) return FALSE;
  rect->left = left;
  rect->top = top;
  rect->right = right;
  rect->bottom = bottom;
  return TRUE;
}

BOOL PtInRect(const RECT* rect, POINT point) {
  if (rect == nullptr) return FALSE;
  return point.x >= rect->left && point.x < rect->right && point.y >= rect->top &&
         point.y < rect->bottom;
}

BOOL IsRectEmpty(const RECT* rect) {
  if (rect == nullptr) return TRUE;
  return rect->right <= rect->left || rect->bottom <= rect->top;
}

// An empty source does not widen the union; two empty sources give an
// empty (all-zero) result and FALSE.
BOOL UnionRect(LPRECT dest, const RECT* a, const RECT* b) {
  if (dest == nullptr || a == nullptr || b == nullptr) return FALSE;
  bool aEmpty = IsRectEmpty(a), bEmpty = IsRectEmpty(b);
  if (aEmpty && bEmpty) {
    SetRect(dest, 0, 0, 0, 0);
    return FALSE;
  }
  if (aEmpty) {
    *dest = *b;
    return TRUE;
  }
  if (bEmpty) {
    *dest = *a;
    return TRUE;
  }
  RECT result;
  result.left = a->left < b->left ? a->left : b->left;
  result.top = a->top < b->top ? a->top : b->top;
  result.right = a->right > b->right ? a->right : b->right;
  result.bottom = a->bottom > b->bottom ? a->bottom : b->bottom;
  *dest = result;
  return TRUE;
}
