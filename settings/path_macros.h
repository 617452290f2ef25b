// Path macros: %WINDOWS%, %PROGRAMFILES% and friends in settings texts,
// expanded to the device's special folders.
#ifndef ORVA_SETTINGS_PATH_MACROS_H
#define ORVA_SETTINGS_PATH_MACROS_H

#include <cstddef>
#include <string>

// The special folders the macros stand for, as the platform gave them
// (without a trailing backslash). When fetch is set, it is called before the
// first folder is read, so the folders can be fetched only when a text
// names one.
struct PathMacroFolders {
  const wchar_t* programFiles;
  const wchar_t* windows;
  const wchar_t* myMusic;
  const wchar_t* myVideo;
  const wchar_t* myPictures;
  void (*fetch)() = nullptr;
};

// Expands the macros of text into result (cut to capacity characters,
// terminator included) and returns result.
const wchar_t* ExpandPathMacros(const PathMacroFolders& folders, const wchar_t* text, wchar_t* result,
                                size_t capacity);

// Replaces, left to right, every occurrence of pattern in subject; inserted
// replacements are never searched again.
void ReplaceAll(std::wstring& subject, const std::wstring& pattern, const std::wstring& replacement);

#endif
