#include "settings/path_macros.h"

#include "platform/common/wide_text.h"

#include <cwchar>

namespace {

struct PathMacro {
  const wchar_t* name;
  const wchar_t* fixedText;  // null: the folder below
  const wchar_t* folder;
};

}  // namespace

void ReplaceAll(std::wstring& subject, const std::wstring& pattern, const std::wstring& replacement) {
  if (pattern.empty()) return;  // an empty pattern matches everywhere and nowhere useful
  size_t at = subject.find(pattern);
  while (at != std::wstring::npos) {
    subject.replace(at, pattern.size(), replacement);
    at = subject.find(pattern, at + replacement.size());
  }
}

// The table order matters: the first two bring in %PROGRAMFILES%, which the
// third step then expands; a macro that a replacement brings in is expanded
// only when it comes later in the table.
const wchar_t* ExpandPathMacros(const PathMacroFolders& folders, const wchar_t* text, wchar_t* result,
                                size_t capacity) {
  const PathMacro macros[] = {
      {L"%SUNPLATE%", L"%PROGRAMFILES%\\Sunplate", nullptr},
      {L"%ORVALINK%", L"%PROGRAMFILES%\\Orvalink", nullptr},
      {L"%PROGRAMFILES%", nullptr, folders.programFiles},
      {L"%WINDOWS%", nullptr, folders.windows},
      {L"%MYMUSIC%", nullptr, folders.myMusic},
      {L"%MYVIDEO%", nullptr, folders.myVideo},
      {L"%MYPICTURES%", nullptr, folders.myPictures},
  };
  // Every macro's name holds a "%": a text without one is copied as it is.
  if (text == nullptr || std::wcschr(text, L'%') == nullptr) {
    CopyText(result, capacity, text);
    return result;
  }
  std::wstring working = text;
  bool fetched = folders.fetch == nullptr;
  for (const PathMacro& macro : macros) {
    if (working.find(macro.name) == std::wstring::npos) continue;
    if (macro.fixedText == nullptr && !fetched) {
      folders.fetch();  // fills the buffers the folders point to
      fetched = true;
    }
    const wchar_t* replacement = macro.fixedText != nullptr ? macro.fixedText : macro.folder;
    ReplaceAll(working, macro.name, replacement != nullptr ? replacement : L"");
  }
  // Longer results are cut to the buffer; callers hold 255 characters anyway.
  CopyText(result, capacity, working.c_str());
  return result;
}
