/*
 * Carries out one designer edit on the profile's text files. RunDesignEdit reads the page, Apply
 * picks the edit by its "kind", and the changes are made in memory on files that EditSession::Open
 * has checked against the versions the designer sent. Files are saved only after Apply succeeds,
 * each after a second version check. Every change is recorded as a splice (file, position, removed
 * and inserted text), and the "splices" edit takes the same form, which lets an edit be taken
 * back.
 */
#include "tools/author/design_edit.h"

#include "platform/common/text_decode.h"
#include "platform/sim/sim_device_state.h"

#include <cstdio>

namespace {

std::wstring Wide(const Json::Value& value) { return DecodeUtf8(value.asString()); }

// Four digits for each unit, so "A" gives 0041 and "AB" gives 00410042. The mask holds a unit to
// four digits, because FromHex cuts the string at every fourth one.
std::string Hex(const std::wstring& units) {
  std::string hex;
  char digits[5];
  for (wchar_t c : units) {
    std::snprintf(digits, sizeof digits, "%04x", static_cast<unsigned>(c) & 0xFFFFu);
    hex += digits;
  }
  return hex;
}

// An empty string is valid and gives empty text: a pure insertion has nothing in "removed", a pure
// deletion nothing in "inserted".
bool FromHex(const std::string& hex, std::wstring* units) {
  if (hex.size() % 4 != 0) return false;
  units->clear();
  for (size_t i = 0; i < hex.size(); i += 4) {
    unsigned unit = 0;
    if (std::sscanf(hex.substr(i, 4).c_str(), "%4x", &unit) != 1) return false;
    units->push_back(static_cast<wchar_t>(unit));
  }
  return true;
}

bool ScreenRect(const Json::Value& json, RECT* rect) {
  if (!json.isArray() || json.size() != 4) return false;
  for (Json::ArrayIndex i = 0; i < 4; ++i) {
    // Checked before asInt, which throws on a wrong type, so the user gets EditRect's message
    // about "screen" rather than the general one about types.
    if (!json[i].isInt()) return false;
  }
  SetRect(rect, json[0].asInt(), json[1].asInt(), json[2].asInt(), json[3].asInt());
  return true;
}

// The definition file a hotspot's page entry goes to: the one that defines
// it, else the first that has the page's section, else the first that
// exists, else the first a tap tries.
int DefinitionFileFor(DesignPage& design, const HotspotView* hotspot) {
  // definedIn counts from 1, with 0 for a hotspot that no file defines, so 2 means index 1 here.
  if (hotspot != nullptr && hotspot->definedIn != 0) return hotspot->definedIn - 1;
  PanelPageView& view = design.view;
  // Without a path for the first definition file the search starts at the second, and the last
  // fallback is the second as well.
  const int first = design.definitionFile[0].empty() ? 1 : 0;
  for (int i = first; i < 2; ++i) {
    if (view.loaded[i] && view.definitions[i].SelectSection(view.page.c_str())) return i;
  }
  for (int i = first; i < 2; ++i) {
    if (view.loaded[i]) return i;
  }
  return first;
}

bool EditRect(EditSession& session, const Json::Value& edit, const std::string& kind) {
  RECT screen;
  int32_t numbers[4];
  if (!ScreenRect(edit["screen"], &screen)) return session.Fail("\"screen\" must be four whole numbers");
  if (!LayoutNumbersFor(session.design, screen, numbers)) {
    return session.Fail("no layout numbers put a hotspot at that rectangle (it has no area, or is out of range)");
  }
  const std::wstring id = Wide(edit["id"]);
  // Adding leaves before the lookup below, since the new hotspot need not be on the page yet;
  // moving one requires it.
  if (kind == "add") return AddImage(session, id, numbers);
  if (FindHotspot(session.design, id) == nullptr)
    return session.Fail("the page has no hotspot \"" + EncodeUtf8(id) + "\"");
  return SetImageNumbers(session, id, numbers);
}

// The line of the grid's first entry that lists one of the cells (a tap
// takes the first entry that lists its cell, so a new entry for them goes
// before it); 0 when none does, or when the entry is there already.
int FirstEntryTakingCells(DesignPage& design, const HotspotView& hotspot, const std::wstring& cells) {
  IniFile& definitions = *DefinitionsOf(design.view, hotspot);
  if (EqualNoCase(cells.c_str(), L"dim") || definitions.FindEntry(hotspot.grid.section.c_str(), cells.c_str())) return 0;
  if (!definitions.SelectSection(hotspot.grid.section.c_str())) return 0;
  for (const IniEntry* e = definitions.CurrentEntry(); e != nullptr;
       e = definitions.NextEntry() ? definitions.CurrentEntry() : nullptr) {
    if (EqualNoCase(e->key.c_str(), L"dim")) continue;
    // One shared cell is enough: for the new cells "13", an entry listing "34" already takes cell
    // 3, so its line is returned.
    if (GridCellList(*e).find_first_of(cells) != std::wstring::npos) return e->line;
  }
  return 0;
}

bool EditGrid(EditSession& session, const Json::Value& edit) {
  const HotspotView* hotspot = FindHotspot(session.design, Wide(edit["id"]));
  if (hotspot == nullptr || !hotspot->isGrid) return session.Fail("the hotspot is not a grid on this page");
  const std::wstring key = Wide(edit["key"]);
  // The value goes to the file and section the grid was read from, not to the one
  // DefinitionFileFor would choose.
  return SetIniValue(session, hotspot->definedIn - 1, hotspot->grid.section, key, Wide(edit["value"]),
                     FirstEntryTakingCells(session.design, *hotspot, key));
}

// A new page after the last, showing the pictures of this one.
bool AddPage(EditSession& session, const Json::Value& edit) {
  const PanelPageView& view = session.design.view;
  const std::wstring name = Wide(edit["name"]);
  // The name becomes an item of the ";"-separated Pages value and also a registry subkey, where a
  // backslash would start another level.
  if (name.empty() || name.find_first_of(L";\\/") != std::wstring::npos)
    return session.Fail("a page name holds no \";\", \"\\\" or \"/\"");
  std::wstring pages;
  for (const DesignPanel& panel : session.design.panels) {
    if (panel.name != view.panel) continue;
    for (const std::wstring& page : panel.pages) {
      // Letter case is ignored, so "home" is refused when the panel has "Home".
      if (EqualNoCase(page.c_str(), name.c_str()))
        return session.Fail("the panel has a page \"" + EncodeUtf8(name) + "\"");
      pages += (pages.empty() ? L"" : L";") + page;
    }
  }
  // Pages "A" and "B" with the new name "C" give "A;B;C"; a panel without pages gets just "C",
  // with no leading separator.
  if (!SetRegistryText(session, view.panelKey, L"Pages", pages + (pages.empty() ? L"" : L";") + name)) return false;
  for (const HotspotView& hotspot : view.hotspots) {
    // A hotspot without a picture has no value to copy to the new page's key.
    if (hotspot.image.empty()) continue;
    if (!SetRegistryText(session, view.panelKey + L"\\" + name, hotspot.id, hotspot.image)) return false;
  }
  return true;
}

// Applies splices in the order given, each expecting "removed" to be in the file at "at". To take
// an edit back, the request must therefore swap "removed" and "inserted" and list the splices last
// first, since each position counts on the splices made before it.
bool PutBack(EditSession& session, const Json::Value& splices) {
  for (const Json::Value& splice : splices) {
    std::wstring removed, inserted;
    EditableText* file = session.Open(splice["file"].asString(), true);
    if (file == nullptr) return false;
    if (!FromHex(splice["removed"].asString(), &removed) || !FromHex(splice["inserted"].asString(), &inserted) ||
        !splice["at"].isUInt64()) {
      return session.Fail("a splice is not well formed");
    }
    const size_t at = splice["at"].asUInt64();
    if (!file->Splice(at, removed, inserted)) return session.Fail("the file no longer holds what the edit wrote");
    // Recorded like any other edit's splices, so that putting back can itself be undone.
    Json::Value done = splice;
    done["file"] = ProfileRelative(file->Path());
    session.splices.append(done);
  }
  return true;
}

bool Apply(EditSession& session, const Json::Value& edit) {
  const std::string kind = edit["kind"].asString();
  DesignPage& design = session.design;
  const std::wstring id = Wide(edit["id"]);
  // May be null: "image" and "action" then write under the id as it was sent.
  const HotspotView* hotspot = FindHotspot(design, id);
  if (kind == "rect" || kind == "add") return EditRect(session, edit, kind);
  if (kind == "delete") return RemoveImage(session, id);
  if (kind == "image")
    return SetRegistryText(session, design.view.pageKey, hotspot != nullptr ? hotspot->id : id, Wide(edit["value"]));
  if (kind == "action") {
    return SetIniValue(session, DefinitionFileFor(design, hotspot), design.view.page,
                       hotspot != nullptr ? hotspot->id : id, Wide(edit["value"]));
  }
  if (kind == "grid") return EditGrid(session, edit);
  if (kind == "page") return AddPage(session, edit);
  if (kind == "splices") return PutBack(session, edit["splices"]);
  return session.Fail("there is no edit \"" + kind + "\"");
}

}  // namespace

// Keeps the first reason, which is the closest to the cause; a caller further up may fail again
// without hiding it. Returning false lets callers write "return session.Fail(...)".
bool EditSession::Fail(const std::string& why) {
  if (error.empty()) error = why;
  return false;
}

EditableText* EditSession::Open(const std::string& path, bool mayBeNew) {
  // Splices name profile-relative files; the model's paths are the profile's own.
  std::string hostPath = path;
  if (ProfileRelative(path) == path && !path.empty() && path[0] != '/') hostPath = ProfileFolderPath() + "/" + path;
  const auto open = files.find(hostPath);
  // A file opened earlier in this edit comes back with its changes so far, and its version is not
  // checked again.
  if (open != files.end()) return &open->second;
  const std::string relative = ProfileRelative(hostPath);
  // An unchanged path is one outside the profile folder. Any ".." is refused, even inside a file
  // name, so that no path can climb out of the folder.
  if (relative.empty() || relative == hostPath || relative.find("..") != std::string::npos) {
    Fail("\"" + path + "\" is not a file of the profile");
    return nullptr;
  }
  const std::string version = FileVersion(hostPath);
  const std::string stateCopy = SimStateFolder() + "/" + relative;
  // The designer's version, the profile file and the state copy must all agree, so that an edit
  // worked out on one text is never put into another. A file the designer sent no version for
  // counts as changed.
  if (!versions.isMember(relative) || versions[relative].asString() != version || FileVersion(stateCopy) != version) {
    Changed(relative);
    return nullptr;
  }
  EditableText& file = files[hostPath];
  // Remembered for the second check, just before saving.
  opened[hostPath] = version;
  // Reaching this with "missing" means that the designer and the state copy had no such file
  // either.
  if (version == "missing" && mayBeNew) {
    file.StartNew(hostPath);
  } else if (!file.Load(hostPath) || BytesVersion(file.Bytes()) != version) {
    const bool loaded = !file.Units().empty() || FileVersion(hostPath) != "missing";
    // The entry was made before loading; left in place, a later Open would hand it out as a file
    // already open.
    files.erase(hostPath);
    if (loaded) Changed(relative);  // saved by another program since the version was taken
    if (!loaded) Fail(relative + " cannot be read");
    return nullptr;
  }
  return &file;
}

bool EditSession::Changed(const std::string& relative) {
  // Passed on in the answer, so the designer can tell a page it must reload from an edit that was
  // merely refused.
  conflict = true;
  return Fail(relative + " changed on disk since the designer read it: nothing was written; the page reloads it");
}

bool EditSession::Splice(EditableText& file, size_t at, size_t count, const std::wstring& text) {
  std::wstring units;
  // Encoding comes first, so text the file cannot hold leaves it untouched and records nothing.
  if (!file.Encode(text, &units)) return Fail(ProfileRelative(file.Path()) + " cannot hold that text in its encoding");
  // Positions count units of the file's encoded text. A count past the end is cut short, but at
  // itself must not lie beyond the end, or substr throws.
  const std::wstring removed = file.Units().substr(at, count);
  file.Splice(at, removed, units);
  Json::Value splice;
  splice["file"] = ProfileRelative(file.Path());
  splice["at"] = static_cast<Json::UInt64>(at);
  splice["removed"] = Hex(removed);
  splice["inserted"] = Hex(units);
  splices.append(splice);
  return true;
}

Json::Value RunDesignEdit(const Json::Value& request) {
  DesignPage design;
  ReadDesignPage(Wide(request["panel"]), Wide(request["page"]), &design);
  EditSession session(design, request["versions"]);
  Json::Value answer;
  bool ok = Apply(session, request["edit"]);
  for (auto& [path, file] : session.files) {
    // After a failed Apply this ends the loop at its first pass, before any save.
    if (!ok) break;
    // Another program may have saved while the edit was made.
    if (FileVersion(path) != session.opened[path]) ok = session.Changed(ProfileRelative(path));
    if (ok && !file.Save()) ok = session.Fail(ProfileRelative(path) + " cannot be written");
  }
  answer["ok"] = ok;
  if (!ok) {
    answer["error"] = session.error;
    answer["conflict"] = session.conflict;
    return answer;
  }
  answer["splices"] = session.splices;
  // Taken again after saving, because the next edit of these files has to send the new versions.
  for (const auto& [path, file] : session.files) answer["versions"][ProfileRelative(path)] = FileVersion(path);
  return answer;
}
