// The explanation lines of press feedback: the kind, the picture, the blend,
// the removal.
#include "homescreen/press_feedback_explain.h"

#include "platform/common/explanation.h"
#include "platform/common/explanation_text.h"
#include "settings/setting_source.h"

// none is tested before button, and a type that sets neither flag is reported as picture mode.
void ExplainFeedbackType(const IniFile& settings, const wchar_t* type, bool none, bool button) {
  EXPLAIN(L"feedback: [Click] \"Type\" \"%ls\" (%ls): %ls", type, SettingSource(settings).c_str(),
          none ? L"nothing drawn" : button ? L"a raised edge" : L"picture mode (only \"NONE\" and \"BUTTON\", in capitals, are not)");
}

void ExplainButtonEdge(const RECT& rect) { EXPLAIN(L"feedback: raised edge along %ls (client)", RectText(rect).c_str()); }

void ExplainSettingsPicture(const IniFile& settings, const wchar_t* picture) {
  EXPLAIN(L"feedback: [Click] \"Picture\" (%ls): \"%ls\"", SettingSource(settings).c_str(), picture);
}

// The phrase is built from three pieces around text: a text of "Icon" gives: the value "Icon",
// while null gives "the default value" followed by two empty pieces. This way a null pointer never
// reaches the %ls.
void ExplainRegistryPicture(const wchar_t* text, const wchar_t* pageKey, const wchar_t* picture) {
  EXPLAIN(L"feedback: [Click] \"Picture\" is empty or not set: the picture is %ls%ls%ls under HKLM\\%ls: \"%ls\"",
          text != nullptr ? L"the value \"" : L"the default value", text != nullptr ? text : L"",
          text != nullptr ? L"\"" : L"", pageKey, picture);
}

// The percentage is told as read, before it is clamped: a setting of 150 shows as 150 here and as
// constant alpha 255 in the blend line.
void ExplainFeedbackAlpha(const IniFile& settings, int32_t percent) {
  EXPLAIN(L"feedback: [Click] \"Alpha\" %d (%ls)", static_cast<int>(percent), SettingSource(settings).c_str());
}

// alpha is on the 0..255 scale, not a percentage. loaded speaks for the loading of the picture
// alone; the line is written before the blend is made.
void ExplainBlend(const wchar_t* path, bool loaded, BYTE alpha, const RECT& rect) {
  EXPLAIN(L"feedback: picture \"%ls\" %ls, constant alpha %u, over %ls (client)", path,
          loaded ? L"blended in" : L"cannot be loaded: nothing drawn", static_cast<unsigned>(alpha),
          RectText(rect).c_str());
}

void ExplainFeedbackRemoved(bool visible) {
  EXPLAIN(L"feedback: removed: %ls", visible ? L"the window is asked to repaint" : L"the window is hidden: nothing to do");
}
