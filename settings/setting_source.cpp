/*
 * Words a setting's origin for explanation lines, from an entry's line number and the file's
 * remembered path.
 */
#include "settings/setting_source.h"

#include "platform/common/wide_text.h"

std::wstring SettingSource(const IniFile& file) { return SettingSource(file, file.CurrentEntry()); }

std::wstring SettingSource(const IniFile& file, const IniEntry* found) {
  const std::wstring path = file.FilePath()[0] != L'\0' ? std::wstring(L" \"") + file.FilePath() + L"\"" : L"";
  if (found == nullptr) return path.empty() ? L"not set" : L"not in" + path;
  return L"line " + DecimalText(found->line) + (path.empty() ? L"" : L" of" + path);
}

std::wstring RegistryKeyText(HKEY root, const wchar_t* path) {
  // Any root other than HKEY_CURRENT_USER is worded as HKLM; a null path leaves just the prefix.
  return std::wstring(root == HKEY_CURRENT_USER ? L"HKCU\\" : L"HKLM\\") + (path != nullptr ? path : L"");
}
