/*
 * Draws a mark over a pressed area of a window and takes it away again by having the window
 * repaint. Showing converts the caller's rectangle to client coordinates, loads the settings
 * afresh, and lets "Type" of [Click] choose between nothing, a raised edge and a blended picture.
 * The picture's path comes from the settings or, failing that, from the registry, and its macros
 * are expanded before it is loaded. Nothing is remembered between the two calls: the drawing lives
 * only in the window's pixels, so removal needs no record of what was drawn.
 */
#include "homescreen/press_feedback.h"

#include "homescreen/home_keys.h"
#include "homescreen/press_feedback_explain.h"
#include "platform/common/wide_text.h"
#include "settings/ini_store.h"
#include "settings/path_macros.h"
#include "settings/registry_helper.h"

#include <cwchar>

namespace {

constexpr wchar_t kClickSection[] = L"Click";

// Overwrites the rectangle in place. It must run once per screen rectangle, since a second pass
// would shift the corners again.
void ConvertToClient(HWND window, RECT* rect) {
  POINT topLeft = {rect->left, rect->top};
  POINT bottomRight = {rect->right, rect->bottom};
  ScreenToClient(window, &topLeft);
  ScreenToClient(window, &bottomRight);
  rect->left = topLeft.x;
  rect->top = topLeft.y;
  rect->right = bottomRight.x;
  rect->bottom = bottomRight.y;
}

// GetDC gives a context for the client area, so the rectangle must have been converted already.
void DrawButtonEdge(HWND window, RECT* rect) {
  HDC windowDc = GetDC(window);
  if (windowDc == nullptr) return;
  DrawEdge(windowDc, rect, BDR_RAISEDINNER, BF_RECT);
  ReleaseDC(window, windowDc);
}

// "Picture" of [Click], or else the page key's value named by text (its
// default value when text is null), with path macros expanded.
void FindPicturePath(const PressFeedbackInputs& inputs, IniFile& settings, const wchar_t* text,
                     wchar_t* path) {
  wchar_t picture[kTextCapacity];
  CopyText(picture, kTextCapacity, settings.GetString(kClickSection, L"Picture", L""));
  // A missing "Picture" reads as the empty default, so missing and empty both lead to the
  // registry.
  if (picture[0] == 0) {
    const HomeKeyPath pageKey = PageKeyPath(inputs.panelName, inputs.pageName);
    CopyText(picture, kTextCapacity, inputs.registry->ReadString(HKEY_LOCAL_MACHINE, pageKey.text, text));
    ExplainRegistryPicture(text, pageKey.text, picture);
  } else {
    // Told before any other lookup in settings, because the explanation gives the source of the
    // store's last lookup.
    ExplainSettingsPicture(settings, picture);
  }
  ExpandPathMacros(inputs.macroFolders, picture, path, kTextCapacity);
}

// Alpha is a percentage; values outside 0..100 are taken as the nearest end.
BYTE ConstantAlpha(int32_t percent) {
  if (percent < 0) percent = 0;
  if (percent > 100) percent = 100;
  // Multiplied before dividing, in whole numbers rounded down: 50 gives 12750 / 100 = 127, and 100
  // gives 255. The clamping above keeps the result within a BYTE.
  return BYTE(percent * 255 / 100);
}

// Stretches the whole picture over the rectangle, whatever its own size. The blend's last field is
// 0, so only the constant alpha counts and an alpha channel in the picture is not used.
void BlendPicture(HWND window, const RECT& rect, const wchar_t* path, BYTE alpha) {
  HDC windowDc = GetDC(window);
  if (windowDc == nullptr) return;
  HDC memoryDc = CreateCompatibleDC(windowDc);
  if (memoryDc != nullptr) {
    HBITMAP picture = SHLoadImageFile(path);
    ExplainBlend(path, picture != nullptr, alpha, rect);
    if (picture != nullptr) {
      HGDIOBJ previous = SelectObject(memoryDc, picture);
      BITMAP size = {};
      GetObjectW(picture, sizeof size, &size);
      BLENDFUNCTION blend = {AC_SRC_OVER, 0, alpha, 0};
      AlphaBlend(windowDc, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                 memoryDc, 0, 0, size.bmWidth, size.bmHeight, blend);
      // A bitmap cannot be deleted while it is selected into a context, so the earlier object goes
      // back first.
      SelectObject(memoryDc, previous);
      DeleteObject(picture);
    }
    DeleteDC(memoryDc);
  }
  ReleaseDC(window, windowDc);
}

void ShowFeedback(const PressFeedbackInputs& inputs, HWND window, RECT* rect, const wchar_t* text) {
  // Done before the type is known, so the caller's rectangle is changed even when "NONE" draws
  // nothing.
  ConvertToClient(window, rect);
  // A store of its own, read afresh: the look may change between taps.
  IniFile settings;
  settings.Load(inputs.settingsPath);
  wchar_t type[kTextCapacity];
  // With no "Type" set, the raised edge is drawn. The comparisons below heed letter case, so
  // "button" means picture mode.
  CopyText(type, kTextCapacity, settings.GetString(kClickSection, L"Type", L"BUTTON"));
  const bool none = wcscmp(type, L"NONE") == 0;
  const bool button = wcscmp(type, L"BUTTON") == 0;
  ExplainFeedbackType(settings, type, none, button);
  if (none) return;
  if (button) {
    ExplainButtonEdge(*rect);
    DrawButtonEdge(window, rect);
    return;
  }
  wchar_t path[kTextCapacity];
  FindPicturePath(inputs, settings, text, path);
  // The default is 0, fully transparent: a picture without an "Alpha" setting does not show.
  const int32_t percent = settings.GetInt(kClickSection, L"Alpha", 0);
  ExplainFeedbackAlpha(settings, percent);
  BlendPicture(window, *rect, path, ConstantAlpha(percent));
}

}  // namespace

void ShowPressFeedback(const PressFeedbackInputs& inputs, HWND window, RECT* rect, const wchar_t* text,
                       bool show) {
  if (!show) {
    const bool visible = IsWindowVisible(window) != FALSE;
    ExplainFeedbackRemoved(visible);
    if (visible) InvalidateRect(window, nullptr, FALSE);
    return;
  }
  // Checked only on this path, as removal repaints the whole client area and needs no rectangle.
  if (rect == nullptr) return;
  ShowFeedback(inputs, window, rect, text);
}
