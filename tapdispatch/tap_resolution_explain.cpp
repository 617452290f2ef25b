// The explanation lines of a tap's resolution: what each step saw and chose.
#include "tapdispatch/tap_resolution_explain.h"

#include "homescreen/home_keys.h"
#include "platform/common/explanation.h"
#include "platform/common/explanation_text.h"
#include "platform/common/wide_text.h"
#include "settings/setting_source.h"

#include <string>

namespace {

// Words each decision of ResolveTap from the values passed in and from gContext, so each function
// has to be called at its own step, before a later one changes the stylus, the loaded file or its
// cursor. Lines run from the panel name through files, stylus, scan and action to the final
// result. The helpers at the top name the source of a page default and serve both the choice of
// the action and a grid that gave none. Functions that branch or look something up test
// Explaining() first, so an unexplained tap skips that work.
std::wstring PageKeyText(const wchar_t* pageKey) { return RegistryKeyText(HKEY_LOCAL_MACHINE, pageKey); }

// Where the page default came from: the page's "default" key of the loaded
// definition file, else "ACTIONURLORV" under the page key.
std::wstring PageDefaultSource(const wchar_t* pageKey, const PageDefault& pageDefault) {
  const IniFile& definitions = gContext.panelDefinitions;
  // An entry in the file wins over the registry: ReadPageDefault passes the registry value only as
  // the fallback of the file lookup.
  if (pageDefault.entry != nullptr) {
    return L"\"default\" in [" + std::wstring(gContext.pageName) + L"], " +
           SettingSource(definitions, pageDefault.entry);
  }
  // An empty FilePath() means no definition file was loaded, as when each hotspot missed the
  // stylus or showed no image. Otherwise a file was loaded but its page section lacks the key.
  const std::wstring loaded = definitions.FilePath()[0] != L'\0'
                                  ? L"no \"default\" in [" + std::wstring(gContext.pageName) + L"] of \"" +
                                        definitions.FilePath() + L"\""
                                  : std::wstring(L"no definition file loaded, as no hotspot got that far");
  // The wording continues the clause before it: a set value is named as the source, an empty one
  // as one more thing that is absent.
  const std::wstring registry = pageDefault.registryValue[0] != L'\0' ? L"\"ACTIONURLORV\" under "
                                                                      : L"and no \"ACTIONURLORV\" under ";
  return loaded + L"; " + registry + PageKeyText(pageKey);
}

}  // namespace

// The only line of such a tap: ResolveTap returns false straight after it, before the registry is
// written or the cache is touched.
void ExplainUnusablePanelName() {
  EXPLAIN(L"tap: panel name \"%ls\" is empty, holds a backslash, a slash, a control character or one of "
          L"< > : \" | ? *, or is \".\" or \"..\": nothing is done",
          gContext.panelName);
}

void ExplainTapFiles(const wchar_t* layoutBase) {
  const InvocationContext& c = gContext;
  EXPLAIN(L"tap: layout \"%ls\" (\"CPRFile\" under HKLM\\%ls: \"%ls\"%ls), cache \"%ls\", expanded layer \"%ls\"",
          c.layoutPath, kHomeKey, layoutBase, layoutBase[0] == L'\0' ? L", not set" : L"", c.hotspotCachePath,
          c.expandedLayerId);
}

// A failed read does not end the tap. The scan takes no hotspot, the id becomes kNoHotspotId and
// ChooseAction still looks for a page default.
void ExplainCacheRead(bool loaded) {
  EXPLAIN(L"tap: cache \"%ls\" %ls", gContext.hotspotCachePath,
          loaded ? L"read" : L"cannot be read: no hotspots, the action comes from the page default");
}

// Runs after the move, so gContext.stylus.y is already the result and unadjustedY holds the value
// before it. With a screen height of 640, a plug-in height of 480 and y 300, the line reads 300 -
// (640/2 - 480/2) = 220.
void ExplainStylus(const TapGeometry& g, LONG unadjustedY) {
  if (!Explaining()) return;
  const InvocationContext& c = gContext;
  if (!g.titanium) {
    // The strings SettingSource returns live until the end of the whole call, so their c_str()
    // pointers stay valid while the line is formatted.
    ExplainLine(L"tap: not titanium (titanium=%d, %ls): the stylus stays at y %d; offset [Offsets] \"%ls\" = %d (%ls)",
                static_cast<int>(g.titaniumValue), SettingSource(c.hotspotCache, g.titaniumEntry).c_str(),
                static_cast<int>(c.stylus.y), g.offsetKey.c_str(), static_cast<int>(g.verticalOffset),
                SettingSource(c.mainSettings).c_str());
    return;
  }
  ExplainLine(L"tap: titanium (titanium %ls, %ls; a missing value counts as 1): pluginheight %d (%ls), stylus y %d - "
              L"(%d/2 - %d/2) = %d; offset [Offsets] \"%ls\" = %d (%ls)",
              g.titaniumEntry == nullptr ? L"not set" : L"= 1", SettingSource(c.hotspotCache, g.titaniumEntry).c_str(),
              static_cast<int>(g.pluginHeight), SettingSource(c.hotspotCache, g.heightEntry).c_str(),
              static_cast<int>(unadjustedY), static_cast<int>(c.screenHeight), static_cast<int>(g.pluginHeight),
              static_cast<int>(c.stylus.y), g.offsetKey.c_str(), static_cast<int>(g.verticalOffset),
              SettingSource(c.mainSettings).c_str());
}

void ExplainNoCacheSection() { EXPLAIN(L"scan: the cache has no hotspots in [%ls]", gContext.panelName); }

// The rectangle already includes the offset and the stylus is the moved one, so both are in cache
// coordinates. "outside" appears only when every line is explained; otherwise FindHotspot reports
// hits alone.
void ExplainCacheLine(const IniEntry& entry, int32_t verticalOffset, const RECT& rect, bool inside) {
  EXPLAIN(L"scan: \"%ls\" (cache line %d: %ls, offset %d) covers %ls: the stylus %d,%d is %ls", entry.key.c_str(),
          entry.line, entry.value.c_str(), static_cast<int>(verticalOffset), RectText(rect).c_str(),
          static_cast<int>(gContext.stylus.x), static_cast<int>(gContext.stylus.y), inside ? L"inside" : L"outside");
}

void ExplainImageValue(const wchar_t* pageKey, const wchar_t* hotspotId, const wchar_t* image, bool shows) {
  if (!Explaining()) return;
  // Empty is tested first, so that shows being false in the other branch can only mean "null.png".
  // A missing value and an empty one look the same here.
  if (image[0] == L'\0') {
    ExplainLine(L"scan: \"%ls\" has no image value \"%ls\" under %ls (or it is empty): passed over", hotspotId,
                hotspotId, PageKeyText(pageKey).c_str());
  } else {
    ExplainLine(L"scan: \"%ls\" image value \"%ls\" under %ls%ls", hotspotId, image, PageKeyText(pageKey).c_str(),
                shows ? L"" : L" holds \"null.png\" (letter case counts): passed over");
  }
}

void ExplainDefinitionFiles(const wchar_t* panelKey, const DefinitionFiles& files) {
  EXPLAIN(L"scan: panel folder \"%ls\", skin \"%ls\" (Path and Skin under %ls; an empty one gives the default)",
          files.folder, files.skin, RegistryKeyText(HKEY_LOCAL_MACHINE, panelKey).c_str());
}

void ExplainDefinitionFile(const wchar_t* path, const wchar_t* hotspotId, bool loaded, bool has) {
  if (!Explaining()) return;
  InvocationContext& c = gContext;
  // Tested before has, so that an unreadable file is not reported as one that lacks the hotspot.
  if (!loaded) {
    ExplainLine(L"scan: definition file \"%ls\" is missing or unreadable", path);
  } else if (has) {
    // Relies on the cursor still standing on the entry HasEntry found; a lookup placed before this
    // would name the wrong line.
    ExplainLine(L"scan: \"%ls\" is in [%ls] of \"%ls\" (line %d): taken", hotspotId, c.pageName, path,
                c.panelDefinitions.CurrentEntry()->line);
  } else {
    // This extra lookup is made only when has is false. DefinitionFileEntry then returns null
    // without reading the cursor, so moving it here does not change the result.
    const bool hasSection = c.panelDefinitions.FindEntry(c.pageName, L"") != nullptr;
    ExplainLine(L"scan: \"%ls\" is not in [%ls] of \"%ls\"%ls", hotspotId, c.pageName, path,
                hasSection ? L"" : L", which has no such section");
  }
}

void ExplainNoHotspotTaken() { EXPLAIN(L"scan: no hotspot taken: hotspot id \"%ls\"", kNoHotspotId); }

// Called before ChooseAction puts the page default in place of an empty action and before a grid
// is walked, so hotspotAction is the entry's own text, which may still be a grid reference.
void ExplainActionSource(const wchar_t* pageKey, const wchar_t* hotspotAction, const IniEntry* hotspotEntry,
                         const PageDefault& pageDefault) {
  if (!Explaining()) return;
  const std::wstring pageDefaultSource = PageDefaultSource(pageKey, pageDefault);
  const IniFile& definitions = gContext.panelDefinitions;
  const InvocationContext& c = gContext;
  // A non-empty action always comes from an entry, so hotspotEntry is not null here. When no
  // hotspot was taken the id is "default", the same text as the page default's key, so the lookup
  // finds the page default itself and the line says so.
  if (hotspotAction[0] != L'\0' && EqualNoCase(hotspotEntry->key.c_str(), kPageDefaultKey)) {
    ExplainLine(L"action: the page default \"%ls\" (\"default\" in [%ls], %ls)", hotspotAction, c.pageName,
                SettingSource(definitions, hotspotEntry).c_str());
  } else if (hotspotAction[0] != L'\0') {
    ExplainLine(L"action: \"%ls\" in [%ls], %ls: \"%ls\"", hotspotEntry->key.c_str(), c.pageName,
                SettingSource(definitions, hotspotEntry).c_str(), hotspotAction);
  } else if (pageDefault.text[0] != L'\0') {
    // The hotspot has no entry or an empty one, and ChooseAction is about to copy this text
    // instead.
    ExplainLine(L"action: the page default \"%ls\" (%ls)", pageDefault.text, pageDefaultSource.c_str());
  } else {
    ExplainLine(L"action: none (%ls): nothing to do", pageDefaultSource.c_str());
  }
}

// Reached only after a grid walk that left the action empty, as an action empty before it has
// already returned. When the page default is empty too, ResolveTap returns false and no result
// line follows.
void ExplainGridGaveNone(const wchar_t* pageKey, const PageDefault& pageDefault) {
  EXPLAIN(L"action: the grid gave none: the page default \"%ls\" (%ls)%ls", pageDefault.text,
          PageDefaultSource(pageKey, pageDefault).c_str(), pageDefault.text[0] == L'\0' ? L": nothing to do" : L"");
}

void ExplainTapResult(const TapResult& result) {
  // IsRectEmpty also counts a rectangle without width or height, so left 10 and right 10 reads
  // "none", just like the all-zero one of a page default.
  EXPLAIN(L"tap: hotspot \"%ls\", action \"%ls\", feedback rectangle %ls", result.hotspotId, result.actionText,
          IsRectEmpty(&result.feedbackRect) ? L"none" : RectText(result.feedbackRect).c_str());
}
