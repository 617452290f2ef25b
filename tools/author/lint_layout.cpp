// The layout's checks: does it load, does it hold the list view, the panel's
// expanded layer and its page layer, and are its Image elements hotspots the
// cache can carry. Near misses (letter case, an element one level too deep,
// a layer named without "Expanded") are named with their lines.
#include "tools/author/lint.h"

#include "layoutcache/hotspot_cache_builder.h"
#include "layoutcache/hotspot_collector.h"
#include "layoutcache/layout_parts.h"
#include "layoutcache/xml_document.h"
#include "platform/common/text_decode.h"
#include "platform/device_files.h"
#include "tools/author/author_device.h"

#include <cstdio>
#include <map>
#include <unordered_set>

namespace {

using namespace layout_names;

// Every attribute of an Image that the cache builder reads.
const wchar_t* const kReadAttributes[] = {kId, kHotspotNumbers[0], kHotspotNumbers[1], kHotspotNumbers[2],
                                          kHotspotNumbers[3]};

// Holds references and pointers to what LintLayout was given, so it must not outlive that call.
// All findings added through it belong to the one layout file.
struct LayoutLint {
  PanelPageView& view;
  Findings* findings;
  std::string file;

  void Add(int line, Severity severity, const std::wstring& message) { findings->Add(file, line, severity, message); }
  std::wstring PanelWords() const { return L"panel " + Quoted(view.panel); }
};

// Children of parent that a search for (tag, ID) would take were letter case
// ignored: what an author most likely meant.
void NameNearMisses(LayoutLint& lint, const XmlCursor& parent, const wchar_t* tag, const std::wstring& id,
                    const std::wstring& why) {
  // Looks at the direct children only. A child counts when its tag matches apart from letter case
  // and either its ID does too, or an attribute such as "id" carries the wanted value.
  for (XmlCursor child = parent.FirstChild(); !child.AtEnd(parent); child.Next()) {
    if (!child.HasElement()) continue;
    const std::wstring childTag = child.TagName();
    const std::wstring childId = child.Attribute(kId);
    bool idNameWrong = false;
    for (const std::wstring& name : child.AttributeNames()) {
      if (name != kId && EqualNoCase(name.c_str(), kId)) idNameWrong = EqualNoCase(child.Attribute(name.c_str()).c_str(), id.c_str());
    }
    const bool tagClose = EqualNoCase(childTag.c_str(), tag);
    const bool idClose = EqualNoCase(childId.c_str(), id.c_str());
    // An exact match is no near miss. A matching ID on an element with a quite different tag is
    // left out as well.
    if ((childTag == tag && childId == id) || !(tagClose && (idClose || idNameWrong))) continue;
    std::wstring what = L"<" + childTag + L"> with ID " + Quoted(childId);
    // With the attribute misnamed, the value read under the right name would say nothing useful,
    // so the text points at the attribute's name.
    if (idNameWrong) what = L"<" + childTag + L"> with an attribute named like \"ID\" in other letter case";
    lint.Add(child.Line(), Severity::kWarning,
             what + L" is not <" + tag + L"> with ID " + Quoted(id) + L" (letter case counts): " + why);
  }
}

// Gives at most one finding for each number, from the worst case to the mildest: missing,
// unreadable, or read as something other than what is written.
void LintNumbers(LayoutLint& lint, const XmlCursor& image, const std::wstring& id) {
  for (const wchar_t* name : kHotspotNumbers) {
    const std::wstring text = image.Attribute(name);
    const int32_t read = image.AttributeInt(name, 0);
    int32_t parsed = 0;
    if (text.empty()) {
      lint.Add(image.Line(), Severity::kWarning, L"Image " + Quoted(id) + L" has no \"" + name + L"\": read as 0");
    } else if (!ReadAutoBaseInt(text.c_str(), &parsed)) {
      lint.Add(image.Line(), Severity::kWarning,
               L"Image " + Quoted(id) + L" \"" + name + L"\" " + Quoted(text) + L" is no number: read as 0");
    } else if (std::to_wstring(read) != text) {
      // Writing the number back in decimal shows any reading that could surprise: "0x10" is read
      // as 16 and "010" as 8, and neither equals its text. "16" does, and passes.
      lint.Add(image.Line(), Severity::kWarning,
               L"Image " + Quoted(id) + L" \"" + name + L"\" " + Quoted(text) + L" is read as " +
                   std::to_wstring(read) + L" (a number starts the text; 0x is hexadecimal, a leading 0 octal)");
    }
  }
  // Uses the values as read, so a size that is missing or unreadable counts as 0 and gets this
  // warning in addition to its own.
  if (image.AttributeInt(kHotspotNumbers[2], 0) <= 0 || image.AttributeInt(kHotspotNumbers[3], 0) <= 0) {
    lint.Add(image.Line(), Severity::kWarning, L"Image " + Quoted(id) + L" has no area: no tap can hit it");
  }
}

// Compares each attribute with each name the cache builder reads. Correct spellings and unrelated
// names stay silent, so extra attributes are no finding.
void LintAttributeNames(LayoutLint& lint, const XmlCursor& element, const std::wstring& what) {
  for (const std::wstring& name : element.AttributeNames()) {
    for (const wchar_t* read : kReadAttributes) {
      if (name != read && EqualNoCase(name.c_str(), read)) {
        lint.Add(element.Line(), Severity::kWarning,
                 what + L": attribute " + Quoted(name) + L" is not " + Quoted(read) + L" (letter case counts): not read");
      }
    }
  }
}

// Searches to any depth and stops at the first hit. The tag is compared without letter case, so a
// nested <image> counts too.
bool HoldsImages(const XmlCursor& element) {
  for (XmlCursor child = element.FirstChild(); !child.AtEnd(element); child.Next()) {
    if (!child.HasElement()) continue;
    if (EqualNoCase(child.TagName().c_str(), kHotspot) || HoldsImages(child)) return true;
  }
  return false;
}

// The page layer's children: the hotspots, in layout order.
void LintImages(LayoutLint& lint, const XmlCursor& pageLayer, bool cacheIsFresh, LayoutLines* lineOfId) {
  std::map<std::wstring, int> firstLineOfId;  // raised id -> line
  std::vector<std::pair<std::wstring, int>> layoutIds;  // first spelling, line
  for (XmlCursor child = pageLayer.FirstChild(); !child.AtEnd(pageLayer); child.Next()) {
    if (!child.HasElement()) continue;
    const std::wstring tag = child.TagName();
    // Elements that are no hotspots are dealt with first and never reach the ID checks. One that
    // neither resembles an Image nor contains any is passed over in silence.
    if (!IsHotspotElement(child)) {
      if (EqualNoCase(tag.c_str(), kHotspot)) {
        lint.Add(child.Line(), Severity::kWarning, L"<" + tag + L"> is not <Image> (letter case counts): not a hotspot");
      } else if (HoldsImages(child)) {
        lint.Add(child.Line(), Severity::kWarning,
                 L"the Image elements inside <" + tag + L"> are not direct children of the page layer: not hotspots");
      }
      continue;
    }
    const std::wstring id = child.Attribute(kId);
    LintAttributeNames(lint, child, L"Image " + Quoted(id));
    // Without an ID there is nothing to compare or to look for in the cache, so its numbers are
    // not checked either.
    if (id.empty()) {
      lint.Add(child.Line(), Severity::kWarning, L"Image without \"ID\": never a tap target");
      continue;
    }
    LintNumbers(lint, child, id);
    // The raised form is the key for repeats, so "Home" and "HOME" are the same hotspot. The
    // numbers of a repeat have been checked by now, since they are the ones that count.
    const std::wstring raised = RaisedHotspotId(id);
    const auto earlier = firstLineOfId.find(raised);
    if (earlier != firstLineOfId.end()) {
      lint.Add(child.Line(), Severity::kWarning,
               L"Image ID " + Quoted(id) + L" repeats the ID of line " + std::to_wstring(earlier->second) +
                   L" (letter case is ignored here): one hotspot, in the place of the first, with the numbers of the last");
      continue;
    }
    // Reached only by the first Image with an ID. Its line and spelling are what the check against
    // the cache and the caller's line table use.
    firstLineOfId[raised] = child.Line();
    (*lineOfId)[id] = child.Line();
    layoutIds.emplace_back(id, child.Line());
  }
  // Every ID must come back out of the cache as it went in.
  if (!cacheIsFresh) return;
  // IDs are compared in their exact spelling here. With a stale cache this is skipped, as its
  // hotspots may come from an older layout and their absence would prove nothing.
  std::unordered_set<std::wstring> cacheIds;
  for (const HotspotView& hotspot : lint.view.hotspots) cacheIds.insert(hotspot.id);
  for (const auto& [id, line] : layoutIds) {
    if (cacheIds.count(id) != 0) continue;
    lint.Add(line, Severity::kError,
             L"Image ID " + Quoted(id) + L" does not come back out of the hotspot cache as it went in (an \"=\", a "
             L"leading \"[\" or \";\", blanks at its ends or too long a line): no tap can take it");
  }
}

// What a tap on the panel does while its layout is refused.
std::wstring RefusalConsequence(const LayoutLint& lint, const CacheBefore& before) {
  // Lists the hotspots the view holds, which after a refusal can only matter where an old cache
  // was there before.
  std::wstring ids;
  for (const HotspotView& hotspot : lint.view.hotspots) ids += (ids.empty() ? L"" : L", ") + Quoted(hotspot.id);
  if (before.existed) {
    return lint.PanelWords() + L": a tap keeps the old cache " + Quoted(lint.view.cachePath) + L" and its hotspots" +
           (ids.empty() ? L" (none)" : L" " + ids);
  }
  return lint.PanelWords() + L": there is no cache either, so a tap finds no hotspot and does what its page's "
                             L"\"ACTIONURLORV\" says (nothing where there is none)";
}

// Several panels can share one layout file. The refusal is stored when the first of them arrives,
// and each panel adds its own consequence, so AddLayoutRefusals can make a single finding of them.
void LintRefusal(LayoutLint& lint, const XmlDocument& document, const CacheBefore& before,
                 LayoutRefusals* refusals) {
  LayoutRefusal& refused = (*refusals)[lint.file];
  if (refused.consequences.empty()) {
    refused.refusal = document.Refusal();
    refused.devicePath = lint.view.layoutPath;
  }
  refused.consequences.push_back(RefusalConsequence(lint, before));
}

// False when a tap keeps a cache that the layout would not give now.
bool LintStaleCache(LayoutLint& lint, const CacheBefore& before) {
  // Compares three states: the bytes from before, the cache built aside from the present layout,
  // and what is on the device now. Only a cache that is unchanged since before and differs from
  // the fresh one is stale.
  std::string after;
  ReadDeviceFileBytes(lint.view.cachePath, &after);
  // If the layout gave no fresh cache there is nothing to compare with, and the cache counts as up
  // to date.
  if (!before.freshBuilt || after == before.fresh) return true;
  if (!before.existed || after != before.bytes) return true;
  lint.Add(0, Severity::kWarning,
           L"the cache " + Quoted(lint.view.cachePath) + L" is newer than the layout, so a tap keeps it, but it " +
               L"differs from what the layout gives now (" + lint.PanelWords() +
               L"): save the layout again or remove the cache");
  return false;
}

}  // namespace

// Has to run before anything that may rewrite the panel's cache, because LintStaleCache and
// RefusalConsequence rely on the state found here. The fresh cache is built under a path of its
// own, ending in ".lint", so the real one stays as it was.
CacheBefore LookAtCacheBefore(const std::wstring& panel, const std::wstring& page) {
  PanelPageView view;
  ComposePanelPaths(panel, page, &view);
  CacheBefore before;
  before.existed = ReadDeviceFileBytes(view.cachePath, &before.bytes);
  const std::wstring freshPath = std::wstring(view.cachePath) + L".lint";
  // A file left over from an earlier run would otherwise be read below as the result of this
  // build, if the build writes nothing.
  RemoveDeviceFile(freshPath.c_str());
  BuildHotspotCache(HotspotCacheRequest{view.layoutPath, freshPath.c_str(), panel.c_str(), view.expandedLayerId});
  // Whether the build succeeded is judged by whether its file can be read, not by a return value.
  before.freshBuilt = ReadDeviceFileBytes(freshPath.c_str(), &before.fresh);
  RemoveDeviceFile(freshPath.c_str());
  return before;
}

// Goes from the outside in: the document, the list view, the expanded layer, the page layer, then
// the Images. It returns false at the first part without which there can be no hotspots, and true
// only after the Images were checked, so lines is filled only in that case.
bool LintLayout(PanelPageView& view, const CacheBefore& before, Findings* findings, LayoutRefusals* refusals,
                LayoutLines* lines) {
  LayoutLint lint{view, findings, ProfileFile(view.layoutPath)};
  XmlDocument document;
  if (!document.Load(view.layoutPath)) {
    LintRefusal(lint, document, before, refusals);
    return false;
  }
  // Asked before the parts are looked for, so a stale cache is reported even when the layout lacks
  // one of them.
  const bool cacheIsFresh = LintStaleCache(lint, before);
  const XmlCursor root = document.RootCursor();
  const LayoutParts parts = FindLayoutParts(document, view.expandedLayerId);
  if (!parts.listView.HasElement()) {
    lint.Add(root.Line(), Severity::kError,
             L"the root has no TitaniumListView or BronzeListView with ID \"HomeNav\": no cache is written");
    // Either tag would do as the list view, so near misses of both are looked for.
    NameNearMisses(lint, root, kTitaniumListView, kListViewId, L"no list view");
    NameNearMisses(lint, root, kBronzeListView, kListViewId, L"no list view");
    return false;
  }
  // The one missing part that does not end the check: it shifts taps, but the hotspots still
  // exist.
  if (!parts.focusLayer.HasElement()) {
    lint.Add(parts.listView.Line(), Severity::kWarning,
             L"the list view has no Layer with ID \"Focus\": plugin height 0, so in titanium mode taps move up by half "
             L"the screen height");
    NameNearMisses(lint, parts.listView, kLayer, kFocusLayerId, L"plugin height 0");
  }
  const std::wstring expandedId = view.expandedLayerId;
  if (!parts.expandedLayer.HasElement()) {
    lint.Add(root.Line(), Severity::kError,
             L"the root has no Layer with ID " + Quoted(expandedId) + L" (letter case counts): " + lint.PanelWords() +
                 L" has no hotspots");
    NameNearMisses(lint, root, kLayer, expandedId, lint.PanelWords() + L" has no hotspots");
    // Catches a layer that carries the panel's bare name as its ID. The tag does not matter here,
    // and letter case is ignored.
    for (XmlCursor child = root.FirstChild(); !child.AtEnd(root); child.Next()) {
      if (child.HasElement() && EqualNoCase(child.Attribute(kId).c_str(), view.panel.c_str())) {
        lint.Add(child.Line(), Severity::kWarning,
                 L"<" + child.TagName() + L"> with ID " + Quoted(child.Attribute(kId)) +
                     L" is not the panel's layer: its ID must be " + Quoted(expandedId));
      }
    }
    return false;
  }
  if (!parts.pageLayer.HasElement()) {
    lint.Add(parts.expandedLayer.Line(), Severity::kError,
             L"Layer " + Quoted(expandedId) + L" has no Layer with ID \"Page\": " + lint.PanelWords() + L" has no hotspots");
    NameNearMisses(lint, parts.expandedLayer, kLayer, kPageLayerId, lint.PanelWords() + L" has no hotspots");
    return false;
  }
  LintImages(lint, parts.pageLayer, cacheIsFresh, lines);
  return true;
}

// To be called once, after all panels were checked, since each of them may still add a consequence
// to a file's refusal.
void AddLayoutRefusals(const LayoutRefusals& refusals, Findings* findings) {
  for (const auto& [file, refused] : refusals) {
    const XmlRefusal& refusal = refused.refusal;
    std::wstring message;
    if (refusal.kind == XmlRefusalKind::kMissingFile) {
      message = L"the layout " + Quoted(refused.devicePath) + L" does not exist";
    } else {
      message = L"the layout is refused: " + std::wstring(XmlRefusalKindText(refusal.kind));
      if (!refusal.message.empty()) message += L" (" + refusal.message + L")";
    }
    int line = refusal.line, column = refusal.column;
    if (refusal.openLine > 0) {
      message += L" at line " + std::to_wstring(refusal.line) + L": the element that starts here is not closed";
      line = refusal.openLine;
      column = refusal.openColumn;
    }
    for (const std::wstring& consequence : refused.consequences) message += L"; " + consequence;
    findings->AddAt(file, line, column, Severity::kError, message);
  }
}
