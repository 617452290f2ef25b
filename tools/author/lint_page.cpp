// The checks of one page of a panel: which definition file a tap loads, the
// page section, each hotspot's image value and definition, the image values
// that name no hotspot, grids, and where a tap that hits nothing goes.
#include "tools/author/lint.h"

#include "tapdispatch/invocation_context.h"
#include "tools/author/author_device.h"

#include <cwctype>
#include <unordered_set>

namespace {

// Bundles the arguments of LintPage for its helpers. It holds references, so it is valid only
// during that call.
struct PageLint {
  const LintDevice& device;
  const LintPanel& panel;
  PanelPageView& view;
  Findings* findings;

  std::wstring Where() const { return L"panel " + Quoted(view.panel) + L", page " + Quoted(view.page); }
  void AddRegistry(const wchar_t* valueName, Severity severity, const std::wstring& message) {
    findings->Add(ProfileRegistryFile(), RegistryLine(view.pageKey, valueName), severity, message);
  }
  // The definition file a tap ends with for this page: the second when the
  // first lacks the entry, so the second whenever it exists.
  int UsedFile() const { return view.loaded[1] || !view.loaded[0] ? 1 : 0; }
  // Takes 0 for the first file and 1 for the second. A hotspot's definedIn is one higher, with 0
  // for none, so callers subtract 1 after testing it.
  std::string FileName(int which) const {
    return ProfileFile(which == 0 ? view.files.first : view.files.second);
  }
};

std::vector<std::wstring> HotspotIds(const PanelPageView& view) {
  std::vector<std::wstring> ids;
  for (const HotspotView& hotspot : view.hotspots) ids.push_back(hotspot.id);
  return ids;
}

// Gives each section once, in the spelling and order of its first appearance. Names that differ
// only in letter case count as one.
std::vector<std::wstring> SectionNames(const IniFile& file) {
  std::vector<std::wstring> names;
  for (const IniEntry& entry : file.Entries()) {
    bool known = false;
    for (const std::wstring& name : names) known = known || EqualNoCase(name.c_str(), entry.section.c_str());
    if (!known) names.push_back(entry.section);
  }
  return names;
}

std::vector<std::wstring> KeysOf(const IniFile& file, const std::wstring& section) {
  std::vector<std::wstring> keys;
  for (const IniEntry& entry : file.Entries()) {
    if (EqualNoCase(entry.section.c_str(), section.c_str())) keys.push_back(entry.key);
  }
  return keys;
}

// Gives the line of the first entry listed under the section, or 0 when there is none.
int SectionLine(const IniFile& file, const std::wstring& section) {
  for (const IniEntry& entry : file.Entries()) {
    if (EqualNoCase(entry.section.c_str(), section.c_str())) return entry.line;
  }
  return 0;
}

// Reports one of three things: an error when neither file was loaded, a warning or note when only
// the fallback was, and nothing when the first file is there.
void LintDefinitionFilesFound(PageLint& lint) {
  const PanelPageView& view = lint.view;
  const std::wstring panelKey = L"HKLM\\" + view.panelKey;
  if (!view.loaded[0] && !view.loaded[1]) {
    lint.findings->Add(ProfileRegistryFile(), RegistryLine(view.panelKey, L"Path"), Severity::kError,
                       L"panel " + Quoted(view.panel) + L" has no definition file: neither " +
                           (view.files.first[0] ? Quoted(view.files.first) + L" (\"Path\" and \"Skin\" under " +
                                                      panelKey + L") nor "
                                                : std::wstring()) +
                           Quoted(view.files.second) + L" exists: every hotspot is passed over");
    return;
  }
  // At least one file is loaded here, so if it is not the first it must be the second. An empty
  // first path leaves nothing to report.
  if (view.loaded[0] || view.files.first[0] == L'\0') return;
  // Either value is enough to show that the path was configured. A configured file that is missing
  // deserves a warning, while a missing default place is only a note.
  const bool named = gContext.registry.ReadString(HKEY_LOCAL_MACHINE, view.panelKey.c_str(), L"Path")[0] != L'\0' ||
                     gContext.registry.ReadString(HKEY_LOCAL_MACHINE, view.panelKey.c_str(), L"Skin")[0] != L'\0';
  lint.findings->Add(ProfileRegistryFile(), RegistryLine(view.panelKey, named ? L"Path" : nullptr),
                     named ? Severity::kWarning : Severity::kNote,
                     L"panel " + Quoted(view.panel) + L": " + Quoted(view.files.first) +
                         (named ? L" (from \"Path\" and \"Skin\")" : L" (no \"Path\" or \"Skin\")") +
                         L" does not exist, so taps read the fallback " + Quoted(view.files.second));
}

// False when no definition file has the page's section (said once here, not
// once for each hotspot).
bool LintPageSection(PageLint& lint) {
  // LintPage calls this only when a file was loaded. The section may be in either file, and only
  // if both lack it is the error reported against the file that a tap ends with.
  PanelPageView& view = lint.view;
  const int used = lint.UsedFile();
  for (int which = 0; which < 2; ++which) {
    if (view.loaded[which] && view.definitions[which].FindEntry(view.page.c_str(), L"") != nullptr) return true;
  }
  std::vector<std::wstring> others;
  for (const std::wstring& name : SectionNames(view.definitions[used])) {
    // A section that belongs to another page of the panel is no misspelling of this one, so it is
    // not offered as a suggestion.
    if (!InList(lint.panel.pagesText, name)) others.push_back(name);
  }
  lint.findings->Add(lint.FileName(used), 0, Severity::kError,
                     L"no section [" + view.page + L"] for page " + Quoted(view.page) + L" of panel " +
                         Quoted(view.panel) + Suggestion(view.page, others) +
                         L": every hotspot of the page is passed over");
  return false;
}

// The cases exclude each other in this order: no value, switched off, and then the two checks of a
// value that leaves the hotspot on.
void LintImageValue(PageLint& lint, const HotspotView& hotspot) {
  const wchar_t* id = hotspot.id.c_str();
  if (hotspot.image.empty()) {
    // A hotspot that the page neither shows nor defines is simply not on it.
    if (hotspot.definedIn == 0) return;
    lint.AddRegistry(nullptr, Severity::kWarning,
                     L"hotspot " + Quoted(hotspot.id) + L" has no image value under HKLM\\" + lint.view.pageKey +
                         L" (or it is empty), though [" + lint.view.page + L"] defines it: a tap passes over it on " +
                         lint.Where());
    return;
  }
  // A value is present at this point, so the hotspot is off because of what the value says. That
  // is worth a warning only if a definition shows it was meant to work.
  if (!hotspot.shows) {
    const bool defined = hotspot.definedIn != 0;
    lint.AddRegistry(id, defined ? Severity::kWarning : Severity::kNote,
                     L"hotspot " + Quoted(hotspot.id) + L" is switched off on " + lint.Where() + L" by \"null.png\"" +
                         (defined ? L", though [" + lint.view.page + L"] defines it: a tap passes over it" : L""));
    return;
  }
  // The hotspot is known to be on, so finding "null.png" in the lowered copy means a spelling such
  // as "Null.png", which does not switch it off.
  std::wstring lower = hotspot.image;
  for (wchar_t& c : lower) c = towlower(c);
  if (ContainsText(lower.c_str(), L"null.png")) {
    lint.AddRegistry(id, Severity::kWarning,
                     L"image value " + Quoted(hotspot.image) + L" of hotspot " + Quoted(hotspot.id) +
                         L" is not \"null.png\" in this letter case: the hotspot stays on");
  }
  // Only values that start with a backslash are looked up on the device. Other forms are not
  // checked.
  if (hotspot.image[0] == L'\\' && !DeviceFileExists(hotspot.image)) {
    lint.AddRegistry(id, Severity::kWarning,
                     L"picture " + Quoted(hotspot.image) + L" of hotspot " + Quoted(hotspot.id) +
                         L" does not exist on the device");
  }
}

void LintDefinition(PageLint& lint, const HotspotView& hotspot) {
  PanelPageView& view = lint.view;
  // A hotspot that is off is passed over whether it is defined or not, so a missing definition
  // would be noise.
  if (hotspot.definedIn != 0 || !hotspot.shows) return;
  const int used = lint.UsedFile();
  std::wstring tried;
  for (int which = 0; which < 2; ++which) {
    const wchar_t* path = which == 0 ? view.files.first : view.files.second;
    // Skips an empty first path, and the second when it is the same text as the first, so that no
    // file is named twice. The conversion to std::wstring makes this compare the characters, not
    // the pointers.
    if (path[0] == L'\0' || (which == 1 && std::wstring(path) == view.files.first)) continue;
    if (!tried.empty()) tried += L" or ";
    tried += Quoted(path);
  }
  // Suggestions come from the used file only, the same one the finding is reported against.
  std::vector<std::wstring> keys = KeysOf(view.definitions[used], view.page);
  lint.findings->Add(lint.FileName(used), SectionLine(view.definitions[used], view.page), Severity::kWarning,
                     L"hotspot " + Quoted(hotspot.id) + L" is not in [" + view.page + L"] of " + tried +
                         Suggestion(hotspot.id, keys) + L": a tap passes over it");
}

void LintUnknownImageValues(PageLint& lint) {
  const RegKey* key = DeviceRegistryKey(lint.view.pageKey);
  // While the layout's hotspots are not known, each image value would seem to name none, so
  // nothing is said.
  if (key == nullptr || !lint.panel.hotspotsKnown) return;
  const std::vector<std::wstring> ids = HotspotIds(lint.view);
  // IDs and value names are folded the same way before they are compared, so a difference in
  // letter case alone is no finding. The suggestion still offers the IDs as the layout spells
  // them.
  std::unordered_set<std::wstring> foldedIds;
  for (const std::wstring& id : ids) foldedIds.insert(FoldedName(id));
  for (const RegValue& value : key->values) {
    if (value.form == RegValue::kComment || value.isDefault || value.name.empty()) continue;
    // This value holds the page's action for taps that hit nothing. It shares the key with the
    // image values but names no hotspot.
    if (EqualNoCase(value.name.c_str(), L"ACTIONURLORV")) continue;
    if (foldedIds.count(FoldedName(value.name)) != 0) continue;
    lint.findings->Add(ProfileRegistryFile(), static_cast<int>(value.line), Severity::kWarning,
                       L"image value " + Quoted(value.name) + L" under HKLM\\" + lint.view.pageKey +
                           L" names no hotspot of the layout's " + Quoted(lint.view.expandedLayerId) +
                           L" page layer" + Suggestion(value.name, ids));
  }
}

// A tap that hits nothing loads no definition file: "ACTIONURLORV" decides.
// Nor does a tap on a hotspot that is not live on the page. The page's
// "default" counts only after a live hotspot was tried and the page's
// section did not define it, or a grid gave no entry.
bool DefaultReachable(const PanelPageView& view) {
  for (const HotspotView& hotspot : view.hotspots) {
    // A live grid is enough, whether or not one of its cells is uncovered; LintGrid reports those
    // cells.
    if (hotspot.shows && (hotspot.definedIn == 0 || hotspot.isGrid)) return true;
  }
  return false;
}

// Checks the registry's action first, then the "default" of each loaded file, and explains when
// the two lead to different places.
void LintPageDefault(PageLint& lint) {
  PanelPageView& view = lint.view;
  const std::wstring registryDefault =
      gContext.registry.ReadString(HKEY_LOCAL_MACHINE, view.pageKey.c_str(), L"ACTIONURLORV");
  if (!registryDefault.empty()) {
    LintAction(lint.device, view.panel, view.page, registryDefault, ProfileRegistryFile(),
               RegistryLine(view.pageKey, L"ACTIONURLORV"), L"\"ACTIONURLORV\"", lint.findings);
  }
  for (int which = 0; which < 2; ++which) {
    if (!view.loaded[which]) continue;
    IniFile& file = view.definitions[which];
    if (!file.HasEntry(view.page.c_str(), L"default")) continue;
    // Copied out of the file's current entry, so the value and line used below do not depend on
    // where the IniFile stands later.
    const IniEntry entry = *file.CurrentEntry();
    LintAction(lint.device, view.panel, view.page, entry.value, lint.FileName(which), entry.line,
               L"the page default", lint.findings);
    // With equal texts it makes no difference to the user which of the two is taken, so the note
    // is left out.
    if (entry.value == registryDefault) continue;
    const std::wstring beside = registryDefault.empty()
                                    ? L"\"ACTIONURLORV\", which HKLM\\" + view.pageKey + L" does not have: nothing"
                                    : L"\"ACTIONURLORV\" " + Quoted(registryDefault);
    lint.findings->Add(lint.FileName(which), entry.line, Severity::kNote,
                       L"\"default\" of [" + view.page + L"] counts only after a tap on a live hotspot that [" +
                           view.page + L"] does not define, or on a grid cell that no entry lists" +
                           (DefaultReachable(view) ? L"" : L" (on this page there is none)") +
                           L"; a tap on a hotspot that is not live, or beside every hotspot, takes " + beside);
  }
}

}  // namespace

// Expects a view whose files, hotspots and images are already loaded. Faults that concern the
// whole page are reported once at the start, and the results then silence the checks that would
// repeat them for each hotspot.
void LintPage(const LintDevice& device, const LintPanel& panel, PanelPageView& view, Findings* findings) {
  PageLint lint{device, panel, view, findings};
  LintDefinitionFilesFound(lint);
  // Stays false when no file was loaded or the section is missing, which turns LintDefinition off
  // below. The section is not even looked for without a file.
  const bool definitions = (view.loaded[0] || view.loaded[1]) && LintPageSection(lint);
  if (DeviceRegistryKey(view.pageKey) == nullptr) {
    findings->Add(ProfileRegistryFile(), RegistryLine(view.panelKey, L"Pages"), Severity::kWarning,
                  L"page " + Quoted(view.page) + L" of panel " + Quoted(view.panel) + L" has no key HKLM\\" +
                      view.pageKey + L": no hotspot shows an image there, every tap is passed over");
  }
  for (const HotspotView& hotspot : view.hotspots) {
    // Without the page's key no hotspot has an image value, and the warning above has already said
    // so for all of them.
    if (DeviceRegistryKey(view.pageKey) != nullptr) LintImageValue(lint, hotspot);
    if (definitions) LintDefinition(lint, hotspot);
    // Only a defined hotspot has an action or grid to check. One that is switched off is still
    // checked if it is defined.
    if (hotspot.definedIn == 0) continue;
    if (hotspot.isGrid) {
      LintGrid(device, view, hotspot, lint.FileName(hotspot.definedIn - 1), findings);
    } else {
      LintAction(device, view.panel, view.page, hotspot.action, lint.FileName(hotspot.definedIn - 1),
                 hotspot.actionLine, L"hotspot " + Quoted(hotspot.id), findings);
    }
  }
  LintUnknownImageValues(lint);
  LintPageDefault(lint);
}
