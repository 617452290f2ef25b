// The designer's edits: one JSON request in, one JSON answer out.
//
//   {"panel": P, "page": Q, "versions": {<profile file>: <version>, ...},
//    "edit": {"kind": "rect" | "add" | "delete", "id": I, "screen": [l, t, r, b]}
//          | {"kind": "image", "id": I, "value": V}        the page's image value
//          | {"kind": "action", "id": I, "value": V}       the page's definition
//          | {"kind": "grid", "id": I, "key": K, "value": V}  an entry of its grid ("dim" or cells)
//          | {"kind": "page", "name": N}                   a new page after the last
//          | {"kind": "splices", "splices": [...]}         put back what an answer gave (undo, redo)}
//
// The answer: {"ok": true, "splices": [{"file", "at", "removed", "inserted"}],
// "versions": {...}}; each splice names the units replaced (hex, four digits
// a unit), so that the same splices with removed and inserted swapped, in
// reverse order, undo the edit. {"ok": false, "conflict": true, "error"} when
// a file changed since the designer read it at the version given; nothing
// is written then.
#ifndef ORVA_TOOLS_AUTHOR_DESIGN_EDIT_H
#define ORVA_TOOLS_AUTHOR_DESIGN_EDIT_H

#include "tools/author/design_model.h"
#include "tools/author/design_text.h"

#include <json/json.h>

#include <map>
#include <string>

// The files one edit changes, loaded once and saved together at the end.
struct EditSession {
  EditSession(DesignPage& page, const Json::Value& read) : design(page), versions(read) {}
  DesignPage& design;
  const Json::Value& versions;
  std::map<std::string, EditableText> files;  // by host path
  std::map<std::string, std::string> opened;  // host path -> the version the edit started from
  Json::Value splices = Json::Value(Json::arrayValue);
  std::string error;
  bool conflict = false;

  // The file at its version of the request; null (error set) when it
  // changed since, or cannot be read. A missing file may be made.
  EditableText* Open(const std::string& hostPath, bool mayBeNew);
  bool Splice(EditableText& file, size_t at, size_t count, const std::wstring& text);
  bool Fail(const std::string& why);
  bool Changed(const std::string& relative);  // a conflict
};

// The layout (design_edit_layout.cpp).
bool SetImageNumbers(EditSession& session, const std::wstring& id, const int32_t numbers[4]);
bool AddImage(EditSession& session, const std::wstring& id, const int32_t numbers[4]);
bool RemoveImage(EditSession& session, const std::wstring& id);

// Values (design_edit_values.cpp).
bool SetRegistryText(EditSession& session, const std::wstring& hklmKey, const std::wstring& name,
                     const std::wstring& text);
// A new entry goes before beforeLine when it is not 0, else after the
// section's last entry, else into a new section at the end.
bool SetIniValue(EditSession& session, int which, const std::wstring& section, const std::wstring& key,
                 const std::wstring& value, int beforeLine = 0);

// Reads the request, applies it, writes the files; the answer.
Json::Value RunDesignEdit(const Json::Value& request);

#endif
