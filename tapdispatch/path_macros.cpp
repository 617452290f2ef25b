#include "tapdispatch/path_macros.h"

#include "platform/common/wide_text.h"
#include "tapdispatch/invocation_context.h"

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
const wchar_t* ExpandPathMacros(const wchar_t* text) {
  const PathMacro macros[] = {
      {L"%SUNPLATE%", L"%PROGRAMFILES%\\Sunplate", nullptr},
      {L"%ORVALINK%", L"%PROGRAMFILES%\\Orvalink", nullptr},
      {L"%PROGRAMFILES%", nullptr, gContext.programFilesFolder},
      {L"%WINDOWS%", nullptr, gContext.windowsFolder},
      {L"%MYMUSIC%", nullptr, gContext.myMusicFolder},
      {L"%MYVIDEO%", nullptr, gContext.myVideoFolder},
      {L"%MYPICTURES%", nullptr, gContext.myPicturesFolder},
  };
  std::wstring working = text != nullptr ? text : L"";
  for (const PathMacro& macro : macros) {
    if (working.find(macro.name) == std::wstring::npos) continue;
    ReplaceAll(working, macro.name, macro.fixedText != nullptr ? macro.fixedText : macro.folder);
  }
  // Longer results are cut to the buffer; callers hold 255 characters anyway.
  CopyText(gContext.macroResult, kFolderCapacity, working.c_str());
  return gContext.macroResult;
}
