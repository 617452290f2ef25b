// The checks of a definition file as a whole: sections that nothing reads,
// keys of a page section that name no hotspot, repeated keys, and lines too
// long for the INI store (whose tails are read as lines of their own).
#include "tools/author/lint.h"

#include "tapdispatch/tap_rules.h"
#include "tools/author/author_device.h"

#include <unordered_map>
#include <unordered_set>

namespace {

// A grid is known by being named: a bracketed value anywhere in this file makes its inner text a
// grid section. The other definition file is not searched.
std::vector<std::wstring> GridSections(const IniFile& file) {
  std::vector<std::wstring> names;
  for (const IniEntry& entry : file.Entries()) {
    if (NamesGrid(entry.value.c_str())) names.push_back(StripBrackets(entry.value));
  }
  return names;
}

bool NamedIn(const std::vector<std::wstring>& names, const std::wstring& name) {
  for (const std::wstring& n : names) {
    if (EqualNoCase(n.c_str(), name.c_str())) return true;
  }
  return false;
}

// Reads the raw text beside the parsed entries, because an entry does not tell how long its line
// was. The two are matched by line number, so lines are counted from 1 here. A file that cannot be
// read gives no finding.
void LintLongLines(const std::wstring& path, const IniFile& file, const std::string& name, Findings* findings) {
  std::wstring text;
  if (!ReadDeviceText(path, &text)) return;
  int line = 1;
  for (size_t start = 0; start < text.size(); ++line) {
    size_t end = text.find(L'\n', start);
    if (end == std::wstring::npos) end = text.size();
    const std::wstring physical = text.substr(start, end - start);
    start = end + 1;
    if (physical.size() < kIniLinePiece) continue;
    const size_t first = physical.find_first_not_of(L" \t\f\r");
    const bool comment = first != std::wstring::npos && physical[first] == L';';
    std::wstring tails;
    int pieces = 0;
    for (const IniEntry& entry : file.Entries()) {
      if (entry.line != line) continue;
      // The first entry of an ordinary line is its own key and is left out: if the line gave
      // "A=..." and "B=1", only "B=1" is listed. A comment has no entry of its own, so its first
      // one is already a tail.
      if (++pieces == 1 && !comment) continue;
      tails += (tails.empty() ? L"" : L", ") + Quoted(entry.key + L"=" + entry.value);
    }
    std::wstring message = (comment ? L"the comment is " : L"the line is ") + std::to_wstring(physical.size()) +
                           L" characters long; the INI store reads lines in pieces of " +
                           std::to_wstring(kIniLinePiece) + L", so " +
                           (comment ? L"the comment is cut and its tail is read as a line of its own"
                                    : L"the value is cut and the tail is read as a line of its own");
    if (!tails.empty()) message += L": it becomes the entry " + tails;
    // An error when the tail became an entry, since it can then act as a setting nobody wrote;
    // otherwise a warning.
    findings->Add(name, line, tails.empty() ? Severity::kWarning : Severity::kError, message);
  }
}

}  // namespace

void LintDefinitionFile(const LintDevice& device, const LintPanel& panel, PanelPageView& view, int which,
                        Findings* findings) {
  (void)device;
  if (!view.loaded[which]) return;
  const wchar_t* path = which == 0 ? view.files.first : view.files.second;
  const std::string name = ProfileFile(path);
  IniFile& file = view.definitions[which];
  const std::vector<std::wstring> grids = GridSections(file);
  std::vector<std::wstring> ids;
  std::unordered_set<std::wstring> foldedIds;
  for (const HotspotView& hotspot : view.hotspots) {
    // ids keeps the layout's spelling for suggestions; foldedIds serves the lookup, which ignores
    // letter case.
    ids.push_back(hotspot.id);
    foldedIds.insert(FoldedName(hotspot.id));
  }

  std::unordered_map<std::wstring, int> seen;  // "section\nkey", folded -> its first line
  std::wstring lastSection;
  for (const IniEntry& entry : file.Entries()) {
    const bool isPage = InList(panel.pagesText, entry.section) || NamedIn(panel.pages, entry.section);
    const bool isGrid = NamedIn(grids, entry.section);
    // Reported at the first entry of a run: three keys under one unread section give one finding,
    // but the section opened again after another gives a second. Entries above the first header
    // have an empty section, equal to the starting lastSection, and are passed over.
    if (!isPage && !isGrid && !EqualNoCase(entry.section.c_str(), lastSection.c_str())) {
      std::vector<std::wstring> pages = panel.pages;
      findings->Add(name, entry.line, Severity::kWarning,
                    L"section [" + entry.section + L"] is no page of \"Pages\" of panel " + Quoted(panel.name) +
                        L" (" + Quoted(panel.pagesText) + L") and no grid that a \"[...]\" value names" +
                        Suggestion(entry.section, pages) + L": nothing reads it");
    }
    lastSection = entry.section;
    // Stands before the skips below, so that repeats are found in grid and unread sections too.
    const auto first = seen.emplace(FoldedName(entry.section + L"\n" + entry.key), entry.line);
    if (!first.second) {
      findings->Add(name, entry.line, Severity::kWarning,
                    Quoted(entry.key) + L" repeats a key of [" + entry.section +
                        L"] (letter case is ignored): the first one counts, line " +
                        std::to_wstring(first.first->second) + L"; this one is never read");
    }
    // Only keys of page sections name hotspots. A section that is also a grid is skipped, as its
    // keys may be meant for the grid. Without known hotspots every key would be reported for one
    // and the same cause.
    if (!isPage || isGrid || !panel.hotspotsKnown || EqualNoCase(entry.key.c_str(), L"default")) continue;
    if (foldedIds.count(FoldedName(entry.key)) != 0) continue;
    findings->Add(name, entry.line, Severity::kWarning,
                  Quoted(entry.key) + L" in [" + entry.section + L"] names no hotspot of the layout's " +
                      Quoted(view.expandedLayerId) + L" page layer" + Suggestion(entry.key, ids));
  }
  LintLongLines(path, file, name, findings);
}
