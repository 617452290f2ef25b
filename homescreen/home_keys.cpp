#include "homescreen/home_keys.h"

#include "platform/common/wide_text.h"

namespace {

// Appends "\" and at most kHomeKeyNameLength characters of name.
void AppendName(HomeKeyPath& path, const wchar_t* name) {
  wchar_t bounded[kHomeKeyNameLength + 1];
  CopyText(bounded, kHomeKeyNameLength + 1, name);
  AppendText(path.text, kHomeKeyPathCapacity, L"\\");
  AppendText(path.text, kHomeKeyPathCapacity, bounded);
}

}  // namespace

HomeKeyPath PanelKeyPath(const wchar_t* panel) {
  HomeKeyPath path;
  CopyText(path.text, kHomeKeyPathCapacity, kHomeKey);
  AppendName(path, panel);
  return path;
}

HomeKeyPath PageKeyPath(const wchar_t* panel, const wchar_t* page) {
  HomeKeyPath path = PanelKeyPath(panel);
  AppendName(path, page);
  return path;
}
