#include "homescreen/home_keys.h"

#include "platform/common/wide_text.h"

namespace {

// Appends "\" and at most kHomeKeyNameLength characters of name to the
// path's text of length characters, cutting what does not fit; returns the
// new length.
size_t AppendName(HomeKeyPath& path, size_t length, const wchar_t* name) {
  wchar_t* const text = path.text;
  if (length + 1 < kHomeKeyPathCapacity) text[length++] = L'\\';
  for (size_t i = 0; name != nullptr && i < kHomeKeyNameLength && name[i] != 0 && length + 1 < kHomeKeyPathCapacity;
       ++i) {
    text[length++] = name[i];
  }
  text[length] = 0;
  return length;
}

size_t ComposePanelKeyPath(HomeKeyPath& path, const wchar_t* panel) {
  return AppendName(path, JoinText(path.text, kHomeKeyPathCapacity, {kHomeKey}), panel);
}

}  // namespace

HomeKeyPath PanelKeyPath(const wchar_t* panel) {
  HomeKeyPath path;
  ComposePanelKeyPath(path, panel);
  return path;
}

HomeKeyPath PageKeyPath(const wchar_t* panel, const wchar_t* page) {
  HomeKeyPath path;
  AppendName(path, ComposePanelKeyPath(path, panel), page);
  return path;
}
