#include "homescreen/press_feedback.h"

#include "homescreen/home_keys.h"
#include "platform/common/explanation.h"
#include "platform/common/explanation_text.h"
#include "platform/common/wide_text.h"
#include "settings/ini_store.h"
#include "settings/path_macros.h"
#include "settings/registry_helper.h"
#include "settings/setting_source.h"

#include <cwchar>

namespace {

constexpr wchar_t kClickSection[] = L"Click";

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
  if (picture[0] == 0) {
    const HomeKeyPath pageKey = PageKeyPath(inputs.panelName, inputs.pageName);
    CopyText(picture, kTextCapacity, inputs.registry->ReadString(HKEY_LOCAL_MACHINE, pageKey.text, text));
    EXPLAIN(L"feedback: [Click] \"Picture\" is empty or not set: the picture is %ls%ls%ls under HKLM\\%ls: \"%ls\"",
            text != nullptr ? L"the value \"" : L"the default value", text != nullptr ? text : L"",
            text != nullptr ? L"\"" : L"", pageKey.text, picture);
  } else {
    EXPLAIN(L"feedback: [Click] \"Picture\" (%ls): \"%ls\"", SettingSource(settings).c_str(), picture);
  }
  ExpandPathMacros(inputs.macroFolders, picture, path, kTextCapacity);
}

// Alpha is a percentage; values outside 0..100 are taken as the nearest end.
BYTE ConstantAlpha(int32_t percent) {
  if (percent < 0) percent = 0;
  if (percent > 100) percent = 100;
  return BYTE(percent * 255 / 100);
}

void BlendPicture(HWND window, const RECT& rect, const wchar_t* path, BYTE alpha) {
  HDC windowDc = GetDC(window);
  if (windowDc == nullptr) return;
  HDC memoryDc = CreateCompatibleDC(windowDc);
  if (memoryDc != nullptr) {
    HBITMAP picture = SHLoadImageFile(path);
    EXPLAIN(L"feedback: picture \"%ls\" %ls, constant alpha %u, over %ls (client)", path,
            picture != nullptr ? L"blended in" : L"cannot be loaded: nothing drawn", static_cast<unsigned>(alpha),
            RectText(rect).c_str());
    if (picture != nullptr) {
      HGDIOBJ previous = SelectObject(memoryDc, picture);
      BITMAP size = {};
      GetObjectW(picture, sizeof size, &size);
      BLENDFUNCTION blend = {AC_SRC_OVER, 0, alpha, 0};
      AlphaBlend(windowDc, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                 memoryDc, 0, 0, size.bmWidth, size.bmHeight, blend);
      SelectObject(memoryDc, previous);
      DeleteObject(picture);
    }
    DeleteDC(memoryDc);
  }
  ReleaseDC(window, windowDc);
}

void ShowFeedback(const PressFeedbackInputs& inputs, HWND window, RECT* rect, const wchar_t* text) {
  ConvertToClient(window, rect);
  // A store of its own, read afresh: the look may change between taps.
  IniFile settings;
  settings.Load(inputs.settingsPath);
  wchar_t type[kTextCapacity];
  CopyText(type, kTextCapacity, settings.GetString(kClickSection, L"Type", L"BUTTON"));
  const bool none = wcscmp(type, L"NONE") == 0;
  const bool button = wcscmp(type, L"BUTTON") == 0;
  EXPLAIN(L"feedback: [Click] \"Type\" \"%ls\" (%ls): %ls", type, SettingSource(settings).c_str(),
          none ? L"nothing drawn" : button ? L"a raised edge" : L"picture mode (only \"NONE\" and \"BUTTON\", in capitals, are not)");
  if (none) return;
  if (button) {
    EXPLAIN(L"feedback: raised edge along %ls (client)", RectText(*rect).c_str());
    DrawButtonEdge(window, rect);
    return;
  }
  wchar_t path[kTextCapacity];
  FindPicturePath(inputs, settings, text, path);
  const int32_t percent = settings.GetInt(kClickSection, L"Alpha", 0);
  EXPLAIN(L"feedback: [Click] \"Alpha\" %d (%ls)", static_cast<int>(percent), SettingSource(settings).c_str());
  BlendPicture(window, *rect, path, ConstantAlpha(percent));
}

}  // namespace

void ShowPressFeedback(const PressFeedbackInputs& inputs, HWND window, RECT* rect, const wchar_t* text,
                       bool show) {
  if (!show) {
    const bool visible = IsWindowVisible(window) != FALSE;
    EXPLAIN(L"feedback: removed: %ls", visible ? L"the window is asked to repaint" : L"the window is hidden: nothing to do");
    if (visible) InvalidateRect(window, nullptr, FALSE);
    return;
  }
  if (rect == nullptr) return;
  ShowFeedback(inputs, window, rect, text);
}
